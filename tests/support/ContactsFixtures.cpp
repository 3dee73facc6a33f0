#include "ContactsFixtures.h"

#include "AddressBookFixture.h"
#include "common/Incident.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "TempDir.h"

namespace testsupport {

std::string addressBookBytes(const std::vector<FixtureContact> &contacts)
{
    TempDir dir;
    const std::string path = dir.file("AddressBook.sqlitedb");
    {
        AddressBookFixture book(path, 1024);
        for (const FixtureContact &contact : contacts)
            book.add(contact.docid, contact.columns);
        for (const FixtureContact &contact : contacts) {
            if (contact.deleted)
                book.remove(contact.docid);
        }
    }
    return readFile(path);
}

std::string addressBookSeekerFailure(const std::string &path)
{
    quelt::sqlite::iab::IosAddressBookSeeker seeker(path);
    quelt::common::Incident incident;
    seeker.seek(1, incident);
    return incident.succeeded() ? "" : incident.toString("; ");
}

} // namespace testsupport
