// libFuzzer target: arbitrary bytes as a phone's address book, or an address
// book and the write-ahead log beside it (see FuzzPair.h), whose full-text
// content table is carved by the address-book seeker.
#include "FuzzPair.h"
#include "addressbook/IosAddressBookSeeker.h"

#include <cstdint>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::iab::IosAddressBookSeeker;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path;
    const std::string walPath = fuzzsupport::writePair(data, size, "AddressBook.sqlitedb", path);
    if (path.empty())
        return 0;
    IosAddressBookSeeker seeker(path, walPath);
    Incident incident;
    seeker.seek(1, incident);
    return 0;
}
