// The address-book seeker on an address book of iOS 15 and 16 read with
// its write-ahead log: the contacts shown live, with their names, phone
// numbers and e-mail addresses, are SQLite's read of the pair; those the log
// deleted, and those of frames SQLite does not apply, are recovered as
// deleted, once each; a damaged log is said.
#include "ContactsFixtures.h"
#include "ContactsFlipOracle.h"
#include "LogJudge.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

const char *const BOOK = "AddressBook.sqlitedb";
const size_t ONE_PAGE = 4096;

TEST(AddressBookLog, ShowsWhatSQLiteReadsOfThePairAndRecoversWhatTheLogDeleted)
{
    struct Book {
        const char *name;
        LoggedBook book;
    };
    const Book books[] = {{"an iOS 16 book", loggedAddressBook()},
                          {"one contact", oneContactBook()},
                          {"eight commits, each replacing a contact", replacedContactsBook()}};
    const LogReader reader = contactsLogReader();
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
