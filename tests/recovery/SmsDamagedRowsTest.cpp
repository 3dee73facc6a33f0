#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "sms/SmsSeeker.h"

#include <gtest/gtest.h>

#include <algorithm>

using quelt::common::Incident;
using quelt::sqlite::isms::SmsSeeker;
using testsupport::SmsDbContent;
using testsupport::SmsMessageRow;
using testsupport::SqlValue;
using testsupport::queryRows;

namespace {

using Table = std::vector<std::string>;

Table sorted(Table table)
{
    std::sort(table.begin(), table.end());
    return table;
}

// Every message of a content as the result database should hold it: its
// text, and 1 for a live message, 2 for a deleted one.
Table messagesOf(const SmsDbContent &content)
{
    Table messages;
    for (const SmsMessageRow &m : content.messages)
        messages.push_back(m.text + (m.deleted ? "|2" : "|1"));
    return sorted(messages);
}

class SmsDamagedRowsTest : public ::testing::Test {
protected:
    std::string write(const SmsDbContent &content)
    {
        std::string path = dir_.file("sms-" + std::to_string(++files_) + ".db");
        testsupport::writeSmsDb(path, content);
        return path;
    }

    testsupport::TempDir dir_;
    unsigned files_ = 0;
};

} // namespace

// A cell of another class than its column's is read as SQLite converts it,
// as any reader of the table through SQLite sees it, and the read goes on:
// every row stays live with its other values, and the copy check drops the
// carved copies of exactly the rows read. The first such cell is kept for
// the user.
TEST_F(SmsDamagedRowsTest, ACellOfAnotherClassIsReadAsSqliteConvertsItAndTheReadGoesOn)
{
    struct Case {
        const char *table;
        const char *column;
        long long rowid;
        SqlValue value;
        const char *failure;
        const char *sql; // reads the converted value
        const char *converted;
    };
    const Case cases[] = {
        {"message", "is_read", 5, SqlValue::text("abc"), "'is_read' type not INTEGER!",
         "SELECT isRead FROM ISMS_Message WHERE srcSmsId=5", "0"},
        // The carver reads the same text: its copy of the live row is
        // still known as one.
        {"message", "date_read", 5, SqlValue::text("636249930"), "'date_read' type not INTEGER!",
         "SELECT dateRead FROM ISMS_Message WHERE srcSmsId=5", "636249930"},
        {"message", "text", 5, SqlValue::blob("message 5, see you at eight"), "'text' type not TEXT!",
         "SELECT content FROM ISMS_Message WHERE srcSmsId=5", "message 5, see you at eight"},
        // The e-mail handle after the damaged one is one that carving
        // never finds.
        {"handle", "id", 1, SqlValue::of(8613800138000LL), "'id' type not TEXT!",
         "SELECT id FROM ISMS_Handle WHERE handleId=1", "8613800138000"},
        {"handle", "service", 1, SqlValue::blob("SMS"), "'service' type not TEXT!",
         "SELECT service FROM ISMS_Handle WHERE handleId=1", "SMS"},
    };
    SmsDbContent content = testsupport::oneLeafSmsContent();
    content.handles.back() = {3, "friend@example.com", "us", "iMessage", false};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        content.asIs = {{c.table, c.rowid, c.column, c.value}};
        SmsSeeker seeker(write(content), "", nullptr);
        Incident incident;
        seeker.seek(2, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(seeker.getLiveReadIncident().getMessage(), c.failure);
        void *db = seeker.getTargetDb();
        EXPECT_EQ(sorted(queryRows(db, "SELECT content, obtainWay FROM ISMS_Message")), messagesOf(content));
        EXPECT_EQ(queryRows(db, "SELECT handleId, obtainWay FROM ISMS_Handle ORDER BY handleId"),
                  (Table{"1|1", "2|1", "3|1"}));
        EXPECT_EQ(queryRows(db, c.sql), Table{c.converted});
    }
}

// A leaf whose cell pointers were zeroed reads, in SQLite, as rows of ROWID
// 0 whose record holds nothing: no message, and no key of the copy check,
// where its dates, read as 0, would hide a deleted message dated at Apple
// time 0. The leaf's own rows are carved as live, and the user is told.
TEST_F(SmsDamagedRowsTest, RowsOfAZeroedLeafThatHoldNothingAreNoMessages)
{
    const long long MARCH_2021 = 636249600;
    const long long AT_TIME_ZERO = 3;
    SmsDbContent content;
    content.handles = {{1, "+8613800138000", "cn", "SMS", false}, {2, "+8613900139000", "cn", "iMessage", false}};
    // Rows in ROWID order fill the leaves in turn: the deleted ones stay
    // on the first, the last holds live rows only.
    for (long long i = 1; i <= 60; ++i) {
        const long long date = i == AT_TIME_ZERO ? 0 : MARCH_2021 + i * 60;
        content.messages.push_back({i, 1 + i % 2, "message " + std::to_string(i) + ", see you at eight",
                                    i % 2 ? "iMessage" : "SMS", date, i == AT_TIME_ZERO ? 0 : date + 30, 1, 0, 1, 0,
                                    i == AT_TIME_ZERO || i == 7});
    }
    const std::string path = write(content);
    testsupport::zeroLastLeafCellPointers(path, "message");

    SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(seeker.getLiveReadIncident().getMessage(),
              "table[message] damaged: [18] rows of its live read come of cell pointers that name no cell, left out!; "
              "table[message] damaged: [18] live rows of its own pages that its live read missed, added!");
    EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), "SELECT content, obtainWay FROM ISMS_Message")),
              messagesOf(content));
}

// SQLite takes the database size in the file header only while the change
// counter equals the version-valid-for number, and reads every page of a
// file whose size is stale: so does the seeker. A valid size larger than the
// file has SQLite refuse the file: the seeker reads its rows from the pages
// and says why the live read fails.
TEST_F(SmsDamagedRowsTest, TheHeaderSizeCountsOnlyWhereSqliteTakesIt)
{
    const unsigned PAGE_SIZE = 4096;
    const unsigned BEYOND = 3;
    const std::string path = write(testsupport::manyLeavesSmsContent(300, 360, 15));
    const std::string undamaged = testsupport::readFile(path);
    const unsigned pages = static_cast<unsigned>(undamaged.size() / PAGE_SIZE);

    SmsSeeker sound(path, "", nullptr);
    Incident incident;
    sound.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    const Table messages = sorted(queryRows(sound.getTargetDb(), "SELECT content, obtainWay FROM ISMS_Message"));
    ASSERT_EQ(messages.size(), 360u);

    const std::string refused = "SqliteDB: the header's database size[" + std::to_string(pages + BEYOND) +
                                "] pages is larger than the file's[" + std::to_string(pages) +
                                "] pages, which are read: SQLite itself refuses such a file!";
    struct Case {
        const char *name;
        unsigned inHeader;
        bool stale;
        std::string said;
    };
    const Case cases[] = {
        {"a stale size of half the pages", pages / 2, true, ""},
        {"a stale size of one page", 1, true, ""},
        {"a stale size larger than the file", pages + BEYOND, true, ""},
        {"a valid size larger than the file", pages + BEYOND, false, refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(path, testsupport::withHeaderSize(undamaged, c.inHeader, c.stale));
        SmsSeeker seeker(path, "", nullptr);
        seeker.seek(2, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(seeker.getLiveReadIncident().getMessage().substr(0, c.said.size()), c.said);
        EXPECT_EQ(seeker.getLiveReadIncident().succeeded(), c.said.empty());
        EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), "SELECT content, obtainWay FROM ISMS_Message")), messages);
    }
}

// Where the live read strays onto another table's page, its rows from that
// page are taken out of the result and the rows it missed put in. A failed
// write of that repair (here the result database refuses deletions while
// it is written) does not stop the seek: the result keeps what was read,
// the chats and the rest are still done, and the failure is told as a
// carving loss.
TEST_F(SmsDamagedRowsTest, AFailedWriteOfTheRepairedLiveReadKeepsWhatWasReadAndSaysSo)
{
    const char *const REFUSED = "the result database refuses the repair";
    const std::string path = write(testsupport::manyLeavesSmsContent(300, 600, 15));
    testsupport::writeFile(
        path, testsupport::damaged(testsupport::readFile(path),
                                   {"the second child names the handle table's first leaf",
                                    testsupport::rootChildPointerAt(path, "message", 1),
                                    testsupport::be32Bytes(testsupport::leavesInKeyOrder(path, "handle").front()),
                                    true}));
    const std::string countsSql = "SELECT obtainWay, count(*) FROM ISMS_Message GROUP BY obtainWay";
    auto seek = [&](bool refused) {
        SmsSeeker seeker(path, "", nullptr);
        // The repair is written after the live messages are saved and before
        // the message carving ends.
        seeker.registerCallbacksToSaveSmsMessagesToTargerDb(nullptr, [&](uint64_t) {
            if (refused)
                queryRows(seeker.getTargetDb(), std::string("CREATE TEMP TRIGGER refuse BEFORE DELETE ON "
                                                            "ISMS_Message BEGIN SELECT RAISE(ABORT, '") +
                                                    REFUSED + "'); END");
        });
        seeker.registerCallbacksToSeekSmsMessages(nullptr, [&](uint64_t, uint32_t) {
            if (refused)
                queryRows(seeker.getTargetDb(), "DROP TRIGGER refuse");
        });
        Incident incident;
        seeker.seek(2, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
        return std::make_pair(incident.succeeded() ? queryRows(seeker.getTargetDb(), countsSql) : Table{},
                              seeker.getCarvingIncident().getMessage());
    };
    const auto repaired = seek(false);
    EXPECT_EQ(repaired.first, (Table{"1|560", "2|39"}));
    EXPECT_EQ(repaired.second, "");
    const auto failed = seek(true);
    EXPECT_NE(failed.second.find(REFUSED), std::string::npos) << failed.second;
    // The rows the live read gave from the handle table's page stay; the
    // ones it missed are still added.
    EXPECT_EQ(failed.first, (Table{"1|693", "2|39"}));
}

// A handle the phone deleted while live messages still name it: its deleted
// record gives them their person. That is no damage of the file, and the
// handle table is named for it as what it is.
TEST_F(SmsDamagedRowsTest, AHandleThePhoneDeletedIsNamedAsDeletedNotAsDamage)
{
    // The sample's deleted phone number, whose cell stays whole, and its
    // messages live.
    const long long DELETED = 6;
    SmsDbContent content = testsupport::sampleSmsContent(testsupport::SmsDateStyle::Seconds, 40);
    ASSERT_TRUE(content.handles[DELETED - 1].deleted);
    for (SmsMessageRow &message : content.messages) {
        if (message.handleId == DELETED)
            message.deleted = false;
    }
    SmsSeeker seeker(write(content), "", nullptr);
    Incident incident;
    seeker.seek(1, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    const std::string said = seeker.getLiveReadIncident().getMessage();
    EXPECT_NE(said.find("table[handle]: [1] handles that live messages name were deleted on the phone"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT DISTINCT id FROM ISMS_ShortMessage WHERE srcSmsId IN "
                                              "(SELECT srcSmsId FROM ISMS_Message WHERE handleId = 6)"),
              Table{content.handles[DELETED - 1].id});
}
