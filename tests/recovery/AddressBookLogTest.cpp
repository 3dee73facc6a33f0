// The address-book seeker on an address book of iOS 15 and 16 read with
// its write-ahead log: the contacts shown live, with their names, phone
// numbers and e-mail addresses, are SQLite's read of the pair; those the log
// deleted, and those of frames SQLite does not apply, are recovered as
// deleted, once each; a damaged log is said.
#include "ContactsFixtures.h"
#include "LogJudge.h"
#include "TempDir.h"
#include "WalFixture.h"
#include "addressbook/IosAddressBookSeeker.h"
#include "carve/Entity.h"
#include "common/Incident.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace testsupport;
using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::iab::IosAddressBookSeeker;

namespace {

const unsigned THREADS = 2;
const char *const SAID_SEPARATOR = "; ";
const char *const BOOK = "AddressBook.sqlitedb";
const char *const CONTACTS = "SELECT First, Last, Phone, Email FROM ABPersonFullTextSearch";
const size_t ONE_PAGE = 4096;

// A contact by its names and e-mail address, shown with its phone column;
// the values of its record lie one after the other (the columns between
// them are NULL).
ShownRow contactRow(const std::string &first, const std::string &last, const std::string &phone,
                    const std::string &email, bool live)
{
    return {first + " " + last + " <" + email + ">", "phones " + phone, live, first + last + phone + email};
}

std::vector<ShownRow> readContacts(sqlite3 *db)
{
    std::vector<ShownRow> rows;
    sqliteRead(db, CONTACTS, [&rows](sqlite3_stmt *row) {
        rows.push_back(
            contactRow(columnText(row, 0), columnText(row, 1), columnText(row, 2), columnText(row, 3), true));
    });
    return rows;
}

// The seeker's recovery of the book with its log (none: the file alone).
ReaderRun seek(const std::string &path, const std::string &walPath)
{
    IosAddressBookSeeker seeker(path, walPath);
    Incident incident;
    seeker.seek(THREADS, incident);
    ReaderRun run;
    for (const Incident &told :
         {incident, seeker.getRefusalIncident(), seeker.getLogIncident(), seeker.getDepartureIncident()}) {
        if (!told.succeeded())
            run.said += (run.said.empty() ? "" : SAID_SEPARATOR) + told.toString(SAID_SEPARATOR);
    }
    EXPECT_TRUE(incident.succeeded()) << run.said;
    for (const auto &row : seeker.getAbPFTSCs())
        run.shown.push_back(contactRow(row->getC0First(), row->getC1Last(), row->getC15Phone(), row->getC16Email(),
                                       row->getDeletedStatus() == Entity::DELETED_STATUS_NORMAL));
    return run;
}

TEST(AddressBookLog, ShowsWhatSQLiteReadsOfThePairAndRecoversWhatTheLogDeleted)
{
    struct Book {
        const char *name;
        LoggedBook book;
    };
    const Book books[] = {{"an iOS 16 book", loggedAddressBook()}, {"one contact", oneContactBook()}};
    const LogReader reader{seek, readContacts, nullptr, {}};
    for (const Book &b : books) {
        for (LogShape shape : everyLogShape()) {
            SCOPED_TRACE(std::string(b.name) + ", " + nameOf(shape));
            const TempDir dir;
            const LoggedDatabase logged = writeLogged(dir.path(), BOOK, loggedBookContent(b.book), shape);
            if (shape == LogShape::TABLES_ONLY_IN_LOG) {
                ASSERT_EQ(readFile(logged.path).size(), ONE_PAGE);
            }
            const std::vector<Fault> faults = judgeLogged(reader, logged);
            EXPECT_TRUE(faults.empty()) << describe(faults);
        }
    }
}

} // namespace
