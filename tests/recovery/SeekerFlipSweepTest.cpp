// A single flipped bit of the b-tree structure of an sms.db or of an
// address book (file header page count and freelist fields, page headers,
// cell pointers, child pointers, divider keys, cell lengths and rowids,
// freelist trunks) costs no live message its conversation or its person
// and no live contact its place or its phones, never shows a row live that
// is not, keeps the deleted rows the undamaged file gives, and every
// departure from SQLite's own read of the damaged file is said, naming the
// table. One of the header or a frame header of the write-ahead log beside
// a logged sms.db or address book gives the rows SQLite's read of the
// damaged pair gives, recovers the rest as deleted, once each, and names
// the log where SQLite leaves frames of it unapplied.
#include "ContactsFixtures.h"
#include "ContactsFlipOracle.h"
#include "FlipSweep.h"
#include "LogFlipOracle.h"
#include "SmsFlipOracle.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>


namespace {


const unsigned THREADS = 2;
const size_t EXAMPLES = 3;
// The message table's root and its interior children.
const size_t INTERIOR_PAGES = 3;
const size_t SEVERAL = 2;

// The faults of every every-th flip of the oracle's file (of the bytes
// given, else of its whole structure), the undamaged file's first.
void expectNoFault(const testsupport::DamageOracle &oracle, size_t every,
                   const std::vector<testsupport::FileStructure::Byte> &bytes = {})
{
    const std::string faults = testsupport::faultsOfSample(oracle, every, THREADS, EXAMPLES, bytes);
    EXPECT_TRUE(faults.empty()) << faults;
}

size_t pagesOf(const std::string &path, const std::string &table, const std::string &type)
{
    return testsupport::queryPages(path, "SELECT pageno FROM dbstat WHERE pagetype = '" + type + "' AND name = '" +
                                             table + "'")
        .size();
}

class SeekerFlipSweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // No allocation statistics, whose lock the two workers would share
        // (this takes only while SQLite has not started in this process).
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    }

    testsupport::TempDir fixture;
    testsupport::TempDir scratch;
};

} // namespace

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnSmsDbMisplacesOrHidesAMessage)
{
    // A sample of the 53,800 flips: every EVERY-th.
    const size_t EVERY = 25;
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
    testsupport::writeSmsDb(path, content);
    ASSERT_GE(pagesOf(path, "message", "internal"), INTERIOR_PAGES) << "the message tree has three levels";
    // The six chats and their members fit one leaf each.
    for (const std::string table : {"message", "handle", "chat_message_join"})
        EXPECT_GE(pagesOf(path, table, "leaf"), SEVERAL) << table;
    expectNoFault(testsupport::SmsFlipOracle(content, path, scratch.path()), EVERY);
}

// The sample backup's sms.db as a phone grows it, with the sample's schema:
// the handle table's index of ids and services, chat_handle_join's of its
// pairs. A flip of the structure of the handle and chat tables or of their
// indexes costs no message its person or its conversation.
TEST_F(SeekerFlipSweepTest, NoSampledFlipOfTheSampleBasesPeopleOrChatsMisplacesAMessage)
{
    // A sample of the 63,200 flips: every EVERY-th.
    const size_t EVERY = 500;
    const std::string path = fixture.file("sms.db");
    const testsupport::SmsDbContent content = testsupport::grownSampleSmsContent();
    testsupport::writeFile(path, testsupport::smsDbBytes(content));
    const testsupport::SmsFlipOracle oracle(content, path, scratch.path());
    expectNoFault(oracle, EVERY, oracle.treeBytesOf(oracle.withIndexes(testsupport::SmsFlipOracle::peopleAndChatTables())));
}

// A handle's cell whose rowid reads as 0: SQLite reads that handle under
// rowid 0, its messages with no one and the messages without a handle (of
// the sample base) with its person, while a deleted copy of the handle or
// the handle table's index still names its messages. No message is shown
// from another person than its own, and the handle table is named, as
// damaged.
TEST_F(SeekerFlipSweepTest, AHandleWhoseRowidReadsAsNoneIsNamed)
{
    struct Case {
        const char *base;
        testsupport::SmsDbContent content;
        bool asTheSample;
        long long handle;
    };
    const Case cases[] = {
        {"the flip sweep's sms.db", testsupport::flipSweepSmsContent(), false, 4},
        {"the sample base", testsupport::grownSampleSmsContent(), true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        const std::string path = fixture.file(std::string(c.base) + ".db");
        if (c.asTheSample)
            testsupport::writeFile(path, testsupport::smsDbBytes(c.content));
        else
            testsupport::writeSmsDb(path, c.content);
        const testsupport::SmsFlipOracle oracle(c.content, path, scratch.path());
        std::string bytes = oracle.undamaged();
        const size_t pageSize = testsupport::pageSizeOf(bytes);
        // The first leaf's cells, in key order, of one-byte payload sizes and rowids.
        const auto leaves = testsupport::liveCellOffsets(path, "handle");
        const unsigned leaf = testsupport::leavesInKeyOrder(path, "handle").front();
        const size_t rowidAt = (leaf - 1) * pageSize + leaves.at(leaf).at(static_cast<size_t>(c.handle - 1)) + 1;
        ASSERT_EQ(static_cast<unsigned char>(bytes[rowidAt]), c.handle);
        bytes[rowidAt] = '\0';
        const std::vector<testsupport::Fault> faults = oracle.faults(bytes, scratch.path());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front().description;
        const std::string said = oracle.said(bytes, scratch.path());
        EXPECT_NE(said.find("table[handle] damaged"), std::string::npos) << said;
    }
}

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnAddressBookHidesAContact)
{
    // A sample of the 15,500 flips: every EVERY-th.
    const size_t EVERY = 3;
    const std::string path = fixture.file("AddressBook.sqlitedb");
    testsupport::writeFlipSweepBook(path);
    ASSERT_GE(pagesOf(path, testsupport::ContactsFlipOracle::CONTENT_TABLE, "leaf"), SEVERAL);
    expectNoFault(testsupport::ContactsFlipOracle(path, scratch.path()), EVERY);
}

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnSmsDbsLogMisplacesOrHidesAMessage)
{
    // A sample of the 18,100 flips of the log's header and frame headers.
    const size_t EVERY = 601;
    const testsupport::LoggedSmsDb history = testsupport::loggedSmsHistory();
    const testsupport::LoggedDatabase logged =
        testsupport::writeLogged(fixture.path(), "sms.db", testsupport::loggedSmsContent(history));
    expectNoFault(testsupport::LogFlipOracle(testsupport::smsLogReader(history), logged, "sms.db"), EVERY);
}

TEST_F(SeekerFlipSweepTest, NoSampledFlipOfAnAddressBooksLogHidesAContact)
{
    // A sample of the 13,900 flips of the log's header and frame headers.
    const size_t EVERY = 463;
    const char *const BOOK = "AddressBook.sqlitedb";
    const testsupport::LoggedDatabase logged = testsupport::writeLogged(
        fixture.path(), BOOK, testsupport::loggedBookContent(testsupport::loggedAddressBook()));
    expectNoFault(testsupport::LogFlipOracle(testsupport::contactsLogReader(), logged, BOOK), EVERY);
}
