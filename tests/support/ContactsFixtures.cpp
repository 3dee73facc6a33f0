#include "ContactsFixtures.h"

#include "AddressBookFixture.h"
#include "common/Incident.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "TempDir.h"

namespace testsupport {

namespace {

FixtureContact loggedBookContact(long long docid, bool deleted)
{
    static const char *const LAST[] = {"Chen", "王", "Smith", "李", "Müller", "张", "Garcia", "Wang"};
    const std::string n = std::to_string(13900000000LL + docid * 7919LL);
    const std::string id = std::to_string(docid);
    return {docid,
            {{"First", "Contact" + id},
             {"Last", LAST[docid % 8]},
             {"Phone", n + " +86 " + n + " 86" + n},
             {"Email", "person" + id + "@example.org"}},
            deleted};
}

void addAll(AddressBookFixture &book, const std::vector<FixtureContact> &contacts)
{
    for (const FixtureContact &contact : contacts)
        book.add(contact.docid, contact.columns);
}

} // namespace

LoggedBook loggedAddressBook()
{
    const long long CONTACTS = 40;
    const long long DELETED_EVERY = 8;
    const long long ADDED = 6;
    const long long EDITED = 20;
    LoggedBook book;
    for (long long docid = 1; docid <= CONTACTS; ++docid)
        book.checkpointed.push_back(loggedBookContact(docid, docid % DELETED_EVERY == 0));
    book.recentRows = 30;
    book.removed = {3, 11, 17, 26, 35};
    FixtureContact edited = loggedBookContact(EDITED, false);
    edited.columns["Last"] = "Edited";
    edited.columns["Phone"] = "13712345678 +86 13712345678 8613712345678";
    book.edited.push_back(edited);
    for (long long docid = CONTACTS + 1; docid <= CONTACTS + ADDED; ++docid)
        book.added.push_back(loggedBookContact(docid, false));
    return book;
}

LoggedBook replacedContactsBook()
{
    const long long CONTACTS = 24;
    const long long DELETED_EVERY = 6;
    const long long COMMITS = 8;
    LoggedBook book;
    for (long long docid = 1; docid <= CONTACTS; ++docid)
        book.checkpointed.push_back(loggedBookContact(docid, docid % DELETED_EVERY == 0));
    // Live contacts 1, 4, 7, ... go, one a commit, and new ones come.
    for (long long i = 0; i < COMMITS; ++i)
        book.replaced.push_back({1 + 3 * i, loggedBookContact(CONTACTS + 1 + i, false)});
    return book;
}

LoggedBook oneContactBook()
{
    LoggedBook book;
    book.added.push_back({1, {{"First", "Lin"}, {"Last", "Chen"}, {"Email", "lin.chen@example.cn"}}, false});
    return book;
}

LoggedContent loggedBookContent(const LoggedBook &book)
{
    LoggedContent content;
    content.pageSize = book.pageSize;
    content.checkpointedPart = [book](sqlite3 *db) {
        AddressBookFixture fixture(db, AB_COLUMNS_IOS15, AbTables::WITH_PERSONS);
        fixture.exec("BEGIN");
        addAll(fixture, book.checkpointed);
        for (const FixtureContact &contact : book.checkpointed) {
            if (contact.deleted)
                fixture.remove(contact.docid);
        }
        for (unsigned r = 1; r <= book.recentRows; ++r) {
            const std::string n = std::to_string(r);
            fixture.exec("INSERT INTO ABRecent VALUES (" + std::to_string(600000000 + r * 60) + ", 'Recent " + n +
                         "', 3, 'recent-call-" + n + "@example.net')");
        }
        fixture.exec("COMMIT");
    };
    content.loggedPart = [book](sqlite3 *db) {
        // On the tables the checkpointed part made, in the file or earlier
        // in the log.
        AddressBookFixture fixture(db, AbTables::WITH_PERSONS);
        if (book.recentRows > 0)
            fixture.exec("DROP TABLE ABRecent");
        for (long long docid : book.removed) {
            fixture.exec("BEGIN");
            fixture.remove(docid);
            fixture.exec("COMMIT");
        }
        for (const FixtureContact &contact : book.edited) {
            fixture.exec("BEGIN");
            fixture.remove(contact.docid);
            fixture.add(contact.docid, contact.columns);
            fixture.exec("COMMIT");
        }
        fixture.exec("BEGIN");
        addAll(fixture, book.added);
        fixture.exec("COMMIT");
        for (const auto &replaced : book.replaced) {
            fixture.exec("BEGIN");
            fixture.remove(replaced.first);
            fixture.add(replaced.second.docid, replaced.second.columns);
            fixture.exec("COMMIT");
        }
    };
    return content;
}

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
