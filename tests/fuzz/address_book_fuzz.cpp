// libFuzzer target: arbitrary bytes as a phone's address book, whose full-text
// content table is carved by the address-book seeker.
#include "FuzzScratch.h"
#include "addressbook/IosAddressBookSeeker.h"

#include <cstdint>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::iab::IosAddressBookSeeker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzzsupport::scratch().write("AddressBook.sqlitedb", data, size);
    if (path.empty())
        return 0;
    IosAddressBookSeeker seeker(path);
    Incident incident;
    seeker.seek(1, incident);
    return 0;
}
