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

void writeDroppedIndexBook(const std::string &path, unsigned pageSize, unsigned contacts, unsigned deletedEvery,
                           unsigned oldRows, unsigned reservedBytes, const std::vector<std::string> &columns)
{
    AddressBookFixture book(path, pageSize, columns, reservedBytes);
    std::string list;
    for (const std::string &column : columns)
        list += (list.empty() ? "" : ", ") + column;
    book.exec("CREATE VIRTUAL TABLE ABPersonFullTextSearchOld USING fts4(" + list + ")");
    book.exec("CREATE TABLE ABPersonOld (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, Note TEXT)");
    book.exec("BEGIN");
    for (unsigned i = 1; i <= contacts; ++i) {
        const std::string n = std::to_string(13800000000LL + i * 7919LL);
        book.add(i, {{"First", "First" + std::to_string(i)},
                     {"Last", "Last"},
                     {"Phone", n + " +86 " + n + " 86" + n + " +86" + n},
                     {"Email", "user" + std::to_string(i) + "@example.com"}});
        book.exec("INSERT INTO ABPersonOld VALUES (" + std::to_string(i) + ", 'Old" + std::to_string(i) +
                  "', 'Person', 'a note kept from the old book')");
    }
    for (unsigned i = 1; i <= oldRows; ++i)
        book.exec("INSERT INTO ABPersonFullTextSearchOld (docid, First, Last, Phone, Email) VALUES (" +
                  std::to_string(contacts + i) + ", 'Gone', 'Old', '13912345678 +86 13912345678 86', 'old" +
                  std::to_string(i) + "@example.com')");
    for (unsigned i = deletedEvery; i <= contacts; i += deletedEvery)
        book.remove(i);
    book.exec("DROP TABLE ABPersonFullTextSearchOld");
    book.exec("DROP TABLE ABPersonOld");
    book.exec("COMMIT");
}

std::string addressBookSeekerFailure(const std::string &path)
{
    quelt::sqlite::iab::IosAddressBookSeeker seeker(path);
    quelt::common::Incident incident;
    seeker.seek(1, incident);
    return incident.succeeded() ? "" : incident.toString("; ");
}

} // namespace testsupport
