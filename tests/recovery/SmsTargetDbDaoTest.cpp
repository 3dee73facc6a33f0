#include "SmsFixture.h"
#include "sms/SmsSourceDbDao.h"
#include "sms/SmsTargetDbDao.h"
#include "sqlite/SqliteAssistant.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

using quelt::common::Incident;
using quelt::sqlite::Entity;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::isms::SmsHandle;
using quelt::sqlite::isms::SmsMessage;
using quelt::sqlite::isms::SmsSourceDbDao;
using quelt::sqlite::isms::SmsTargetDbDao;
using testsupport::SqlValue;

namespace {

using Table = std::vector<std::string>;
using testsupport::queryRows;

std::shared_ptr<SmsHandle> handle(unsigned short way, long long rowid, const std::string &id)
{
    auto h = std::make_shared<SmsHandle>(way);
    h->setHandleId(rowid);
    h->setId(id);
    h->setService("SMS");
    return h;
}

std::shared_ptr<SmsMessage> message(unsigned short way, long long handleId, const std::string &text,
                                    long long date)
{
    auto m = std::make_shared<SmsMessage>(way);
    m->setHandleId(handleId);
    m->setText(text);
    m->setDate(date);
    return m;
}

const unsigned short LIVE = Entity::OBTAIN_WAY_QUERIED;
const unsigned short CARVED = Entity::OBTAIN_WAY_SEEKED;

class SmsTargetDbDaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "CST-8", 1);
        tzset();
        db_ = SqliteAssistant::openDatabase("", incident_);
        ASSERT_TRUE(incident_.succeeded());
        SmsTargetDbDao::initialize(db_, incident_);
        ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    }
    void TearDown() override
    {
        SmsTargetDbDao::releaseStatements(db_);
        SqliteAssistant::closeDatabase(db_);
    }

    void *db_ = nullptr;
    Incident incident_;
};

} // namespace

TEST_F(SmsTargetDbDaoTest, DuplicateRulesCountsAndView)
{
    std::vector<std::shared_ptr<SmsHandle>> handles{handle(LIVE, 1, "+861"), handle(CARVED, 2, "+862")};
    handles[1]->setPageNumber(4);
    handles[1]->setNullValue(1ULL << 3); // country: valid and null
    SmsTargetDbDao::insertSmsHandles(db_, handles, incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    EXPECT_EQ(handles[0]->getRcHandleId(), 1);
    EXPECT_EQ(handles[1]->getRcHandleId(), 2);

    std::vector<std::shared_ptr<SmsMessage>> live{
        message(LIVE, 1, "live", 100), message(LIVE, 1, "twin", 200), message(LIVE, 1, "twin", 200),
        message(LIVE, 7, "no handle", 0), message(LIVE, 1, "", 300)};
    live[4]->setNullValue(1ULL << 2); // content NULL
    live[4]->setNullValue(1ULL << 15); // date NULL
    SmsTargetDbDao::insertSmsMessages(db_, live, incident_);
    ASSERT_TRUE(incident_.succeeded());
    EXPECT_EQ(live[4]->getRcSmsId(), 5);

    std::vector<std::shared_ptr<SmsMessage>> page{
        message(CARVED, 1, "live", 100),       // copy of a live message: removed
        message(CARVED, 2, "carved twice", 400), message(CARVED, 2, "carved twice", 400),
        message(CARVED, 2, "", 300),           // NULL content: never a duplicate
        message(CARVED, 2, "", 300),
        message(CARVED, 2, "nanoseconds", 600000000000000000LL)};
    page[3]->setNullValue(1ULL << 2);
    page[4]->setNullValue(1ULL << 2);
    page[1]->setPageNumber(9);
    page[1]->setPageOffset(12);
    page[2]->setPageNumber(9);
    SmsTargetDbDao::insertSmsMessages(db_, page, incident_);
    ASSERT_TRUE(incident_.succeeded());

    SmsTargetDbDao::postProcess(db_, incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();

    EXPECT_EQ(queryRows(db_, "SELECT rcHandleId, validFlag, obtainWay, pageNumber, country, smsNum, "
                        "rcSmsNum FROM ISMS_Handle"),
              (Table{"1|22|1|<NULL>|<NULL>|5|1", "2|65566|2|4|<NULL>|5|5"}));
    EXPECT_EQ(queryRows(db_, "SELECT handleId, id, country, rcSmsId, obtainWay, pageNumber, pageOffset, "
                        "content, date, dateRead FROM ISMS_ShortMessage"),
              (Table{"<NULL>|<NULL>|<NULL>|4|1|<NULL>|<NULL>|no handle|2001-01-01 08:00:00|<NULL>",
                     "1|+861|<NULL>|5|1|<NULL>|<NULL>|<NULL>|<NULL>|<NULL>",
                     "1|+861|<NULL>|1|1|<NULL>|<NULL>|live|2001-01-01 08:01:40|<NULL>",
                     "1|+861|<NULL>|2|1|<NULL>|<NULL>|twin|2001-01-01 08:03:20|<NULL>",
                     "1|+861|<NULL>|3|1|<NULL>|<NULL>|twin|2001-01-01 08:03:20|<NULL>",
                     "2|+862|<NULL>|9|2|<NULL>|<NULL>|<NULL>|2001-01-01 08:05:00|<NULL>",
                     "2|+862|<NULL>|10|2|<NULL>|<NULL>|<NULL>|2001-01-01 08:05:00|<NULL>",
                     "2|+862|<NULL>|8|2|9|<NULL>|carved twice|2001-01-01 08:06:40|<NULL>",
                     "2|+862|<NULL>|11|2|<NULL>|<NULL>|nanoseconds|2020-01-06 18:40:00|<NULL>"}));
}

TEST_F(SmsTargetDbDaoTest, DatesAreStoredInSeconds)
{
    struct { long long stored; long long seconds; } cases[] = {
        {0, 0},
        {636249600, 636249600},
        {99999999999LL, 99999999999LL},
        {100000000000LL, 100},
        {636249600123456789LL, 636249600},
        {-100000000000LL, -100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SmsTargetDbDao::toSeconds(c.stored), c.seconds) << c.stored;
}

TEST_F(SmsTargetDbDaoTest, EmptyInsertSucceedsAndFailedRowsStopTheBatch)
{
    std::vector<std::shared_ptr<SmsHandle>> none;
    SmsTargetDbDao::insertSmsHandles(db_, none, incident_);
    EXPECT_TRUE(incident_.succeeded());

    auto noId = std::make_shared<SmsHandle>(CARVED);
    noId->setHandleId(5);
    std::vector<std::shared_ptr<SmsHandle>> handles{handle(LIVE, 1, "a"), noId, handle(LIVE, 3, "c")};
    SmsTargetDbDao::insertSmsHandles(db_, handles, incident_);
    EXPECT_EQ(incident_.getMessage(), "sqlite3_step: constraint failed");
    EXPECT_EQ(incident_.getFilename(), "src/SmsTargetDbDao");
    EXPECT_EQ(incident_.getFunctionName(), "_insertSmsHandle");
    EXPECT_EQ(incident_.getLineNo(), 216u);
    EXPECT_EQ(queryRows(db_, "SELECT handleId FROM ISMS_Handle"), (Table{"1"}));

    // The failed row does not fail the next call.
    std::vector<std::shared_ptr<SmsHandle>> more{handle(LIVE, 3, "c")};
    SmsTargetDbDao::insertSmsHandles(db_, more, incident_);
    EXPECT_TRUE(incident_.succeeded()) << incident_.getMessage();
    EXPECT_EQ(queryRows(db_, "SELECT handleId FROM ISMS_Handle"), (Table{"1", "3"}));
}

TEST_F(SmsTargetDbDaoTest, StatementsFollowTheConnectionAndAreReleasedWithIt)
{
    std::vector<std::shared_ptr<SmsMessage>> first{message(LIVE, 1, "first", 1)};
    SmsTargetDbDao::insertSmsMessages(db_, first, incident_);
    ASSERT_TRUE(incident_.succeeded());

    testsupport::TempDir dir;
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("second.db").c_str(), &other), SQLITE_OK);
    SmsTargetDbDao::initialize(other, incident_);
    std::vector<std::shared_ptr<SmsMessage>> second{message(LIVE, 1, "second", 2),
                                                    message(LIVE, 1, "third", 3)};
    SmsTargetDbDao::insertSmsMessages(other, second, incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    EXPECT_EQ(second[1]->getRcSmsId(), 2);
    EXPECT_EQ(queryRows(other, "SELECT content FROM ISMS_Message"), (Table{"second", "third"}));
    EXPECT_EQ(queryRows(db_, "SELECT content FROM ISMS_Message"), (Table{"first"}));

    // Once its statements are released, a connection closes at once.
    SmsTargetDbDao::releaseStatements(other);
    EXPECT_EQ(sqlite3_close(other), SQLITE_OK);
}

TEST(SmsSourceDbDaoTest, LiveRowsAreTypeChecked)
{
    testsupport::TempDir dir;
    std::string path = dir.file("sms.db");
    {
        testsupport::SqliteFixture db(path, 4096);
        db.exec("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, service TEXT)");
        db.exec("CREATE TABLE message (ROWID INTEGER PRIMARY KEY, handle_id INTEGER, text TEXT, "
                "service TEXT, date INTEGER, date_read INTEGER, is_delivered INTEGER, "
                "is_from_me INTEGER, is_read INTEGER, is_sent INTEGER)");
        db.insert("handle", {SqlValue::of(1LL), SqlValue::text("+86"), SqlValue::text("SMS")});
        auto row = [](long long rowid, const SqlValue &date) {
            return testsupport::SqlRow{SqlValue::of(rowid), SqlValue::of(1LL), SqlValue::text("hi"),
                                       SqlValue::null(), date, SqlValue::of(0LL),
                                       SqlValue::of(1LL), SqlValue::of(0LL), SqlValue::of(1LL),
                                       SqlValue::of(0LL)};
        };
        db.insert("message", row(1, SqlValue::of(636249600123456789LL)));
        db.insert("message", row(2, SqlValue::text("yesterday")));
        db.insert("message", row(3, SqlValue::of(5LL)));
    }
    Incident incident;
    void *source = SqliteAssistant::openDatabaseReadOnly(path, incident);
    ASSERT_TRUE(incident.succeeded());

    // The date of another class is read as SQLite converts it, and the
    // read goes on; it is the read's failure.
    bool underWay = false;
    auto messages = SmsSourceDbDao::selectSmsMessages(source, underWay, incident);
    EXPECT_TRUE(underWay);
    EXPECT_EQ(incident.getMessage(), "'date' type not INTEGER!");
    EXPECT_EQ(incident.getFilename(), "src/SmsTranslator");
    EXPECT_EQ(incident.getFunctionName(), "translateResultSetToSmsMessages");
    EXPECT_EQ(incident.getLineNo(), 201u);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]->getObtainWay(), LIVE);
    EXPECT_EQ(messages[0]->getRowId(), 1);
    EXPECT_EQ(messages[0]->getDate(), 636249600123456789LL);
    EXPECT_TRUE(messages[0]->isNull(1ULL << 11)); // service NULL
    EXPECT_EQ(messages[0]->getIsDelivered(), 1);
    EXPECT_EQ(messages[1]->getRowId(), 2);
    EXPECT_TRUE(messages[1]->hasDate());
    EXPECT_EQ(messages[1]->getDate(), 0);
    EXPECT_EQ(messages[1]->getText(), "hi");
    EXPECT_EQ(messages[2]->getDate(), 5);

    // Read in batches, the same rows come with the same failure.
    std::vector<long long> batched;
    SmsSourceDbDao::selectSmsMessagesInBatches(
        source, 1,
        [&batched](std::vector<std::shared_ptr<SmsMessage>> &batch) {
            for (const auto &m : batch)
                batched.push_back(m->getRowId());
            return true;
        },
        underWay, incident);
    EXPECT_EQ(incident.getMessage(), "'date' type not INTEGER!");
    EXPECT_EQ(incident.getLineNo(), 201u);
    EXPECT_EQ(batched, (std::vector<long long>{1, 2, 3}));

    // A handle table without a column read fails with its name instead of
    // throwing out of the lookup.
    auto handles = SmsSourceDbDao::selectSmsHandles(source, underWay, incident);
    EXPECT_TRUE(underWay);
    EXPECT_TRUE(handles.empty());
    EXPECT_FALSE(incident.succeeded());
    EXPECT_EQ(incident.getMessage(), "'country' column not exist!");
    EXPECT_EQ(incident.getFunctionName(), "translateResultSetToSmsHandles");
    SqliteAssistant::closeDatabase(source);
}

TEST_F(SmsTargetDbDaoTest, MissingDatesMakeOneDuplicateGroup)
{
    std::vector<std::shared_ptr<SmsMessage>> carved{
        message(CARVED, 1, "a", 0), message(CARVED, 1, "a", 0), message(CARVED, 1, "a", 0),
        message(CARVED, 1, "a#", 0), message(LIVE, 1, "b", 5), message(CARVED, 1, "b", 5)};
    carved[0]->setNullValue(1ULL << 15);
    carved[1]->setNullValue(1ULL << 15);
    SmsTargetDbDao::insertSmsMessages(db_, carved, incident_);
    SmsTargetDbDao::postProcess(db_, incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    EXPECT_EQ(queryRows(db_, "SELECT rcSmsId, content, \"date\" FROM ISMS_Message ORDER BY rcSmsId"),
              (Table{"2|a|<NULL>", "3|a|0", "4|a#|0", "5|b|5"}));
}

// The counts and the duplicates come from what went in when the rows went
// in here, else from the tables: both give the same.
TEST(SmsTargetDbDaoPostProcess, CountsAndDuplicatesAlikeWhetherTakenAsRowsWentInOrFromTheTables)
{
    std::vector<Table> results;
    for (bool takenAsRowsWentIn : {true, false}) {
        Incident incident;
        void *db = SqliteAssistant::openDatabase("", incident);
        SmsTargetDbDao::initialize(db, incident);
        std::vector<std::shared_ptr<SmsHandle>> handles{handle(LIVE, 1, "+861"), handle(CARVED, 2, "+862")};
        SmsTargetDbDao::insertSmsHandles(db, handles, incident);
        std::vector<std::shared_ptr<SmsMessage>> messages{
            message(LIVE, 1, "twin", 200),    message(CARVED, 1, "twin", 200), message(CARVED, 2, "twin", 200),
            message(CARVED, 2, "other", 200), message(CARVED, 2, "alone", 300), message(CARVED, 2, "a", 0),
            message(CARVED, 2, "a", 0),       message(CARVED, 7, "a", 0),      message(LIVE, 1, "b", 5)};
        messages[5]->setNullValue(1ULL << 15);
        messages[6]->setNullValue(1ULL << 15);
        SmsTargetDbDao::insertSmsMessages(db, messages, incident);
        SmsTargetDbDao::insertSmsMessage(db, *message(CARVED, 1, "b", 5), incident);
        if (!takenAsRowsWentIn)
            SmsTargetDbDao::releaseStatements(db);
        SmsTargetDbDao::postProcess(db, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.getMessage();
        Table rows = queryRows(db, "SELECT handleId, smsNum, rcSmsNum FROM ISMS_Handle ORDER BY handleId");
        for (const std::string &row : queryRows(db, "SELECT rcSmsId FROM ISMS_Message ORDER BY rcSmsId"))
            rows.push_back(row);
        results.push_back(rows);
        SmsTargetDbDao::releaseStatements(db);
        SqliteAssistant::closeDatabase(db);
    }
    EXPECT_EQ(results[0], (Table{"1|4|2", "2|5|5", "1", "4", "5", "7", "8", "9"}));
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(SmsTargetDbDaoTest, LongInsertsNumberEveryRowAndStopAtTheFailingOne)
{
    // Inserts go in runs of many rows: the row ids, and what a failure in
    // the middle of a run leaves in, must be those of one row at a time.
    std::vector<std::shared_ptr<SmsMessage>> first;
    for (int i = 1; i <= 70; ++i)
        first.push_back(message(i % 2 ? LIVE : CARVED, i, "m" + std::to_string(i), i));
    SmsTargetDbDao::insertSmsMessages(db_, first, incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(first[i]->getRcSmsId(), i + 1);
    EXPECT_EQ(queryRows(db_, "SELECT count(*) FROM ISMS_Message WHERE rcSmsId = \"date\" AND content = "
                        "'m' || rcSmsId AND handleId = rcSmsId AND obtainWay = 2 - rcSmsId % 2"),
              Table{"70"});

    SqliteAssistant::executeSql(db_, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ISMS_Message WHEN "
                                     "NEW.content = 'bad' BEGIN SELECT RAISE(ABORT, 'bad'); END;",
                                incident_);
    ASSERT_TRUE(incident_.succeeded());
    std::vector<std::shared_ptr<SmsMessage>> second;
    for (int i = 1; i <= 40; ++i)
        second.push_back(message(CARVED, 1, i == 20 ? "bad" : "n" + std::to_string(i), i));
    SmsTargetDbDao::insertSmsMessages(db_, second, incident_);
    EXPECT_EQ(incident_.getMessage(), "sqlite3_step: constraint failed");
    EXPECT_EQ(incident_.getLineNo(), 372u);
    EXPECT_EQ(second[18]->getRcSmsId(), 89);
    EXPECT_EQ(queryRows(db_, "SELECT count(*), max(rcSmsId) FROM ISMS_Message WHERE content LIKE 'n%'"),
              Table{"19|89"});
}

TEST(SmsSourceDbDaoTest, BatchedReadOfAMissingMessageTableFails)
{
    testsupport::TempDir dir;
    std::string path = dir.file("sms.db");
    {
        testsupport::SqliteFixture db(path, 4096);
        db.exec("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT, service TEXT)");
    }
    Incident incident;
    void *source = SqliteAssistant::openDatabaseReadOnly(path, incident);
    ASSERT_TRUE(incident.succeeded());
    bool taken = false;
    bool underWay = true;
    SmsSourceDbDao::selectSmsMessagesInBatches(
        source, 10, [&taken](std::vector<std::shared_ptr<SmsMessage>> &) { return taken = true; },
        underWay, incident);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(underWay);
    EXPECT_EQ(incident.getMessage().rfind("Prepare statement[SELECT rowId, handle_id", 0), 0u)
        << incident.getMessage();
    EXPECT_NE(incident.getMessage().find("no such table: Message"), std::string::npos);
    SqliteAssistant::closeDatabase(source);
}

namespace {

// Which group chat each message joins: by its ROWID, a carved one also by
// its date; carved rows only where the sender belongs to the chat.
TEST_F(SmsTargetDbDaoTest, MessagesJoinTheirGroupChatByRowidOrCarvedByDate)
{
    SqliteAssistant::executeSql(
        db_,
        "INSERT INTO ISMS_ChatHandle (chatId, handleId) VALUES (1, 1), (1, 2), (2, 1), (2, 3), (3, 3);"
        "INSERT INTO ISMS_Message (rcSmsId, validFlag, obtainWay, srcSmsId, handleId, content, \"date\") VALUES"
        " (1, 0, 1, 10, 1, 'live in a group', 100), (2, 0, 1, 11, 0, 'the owner in a group', 200),"
        " (3, 0, 1, 12, 3, 'one to one', 300), (4, 0, 2, NULL, 2, 'carved, linked by date', 500),"
        " (5, 0, 2, NULL, 2, 'carved, dated like a chat it is no member of', 600),"
        " (6, 0, 2, 13, 1, 'carved, a live and a carved link', 700),"
        " (7, 0, 2, 14, 3, 'carved, linked to a chat it is no member of', 800);"
        "INSERT INTO ISMS_ChatMessage (chatId, srcSmsId, obtainWay, messageDate) VALUES"
        " (1, 10, 1, 100), (2, 11, 1, 200), (3, 12, 1, 300), (1, 99, 2, 500), (2, 98, 2, 600),"
        " (2, 13, 1, 700), (1, 13, 2, 700), (1, 14, 2, NULL);",
        incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    SmsTargetDbDao::postProcess(db_, incident_);
    ASSERT_TRUE(incident_.succeeded()) << incident_.getMessage();
    EXPECT_EQ(queryRows(db_, "SELECT rcSmsId, chatId FROM ISMS_MessageChat ORDER BY rcSmsId"),
              (Table{"1|1", "2|2", "4|1", "6|2"}));
    EXPECT_EQ(queryRows(db_, "SELECT rcSmsId, chatId FROM ISMS_ShortMessage WHERE rcSmsId IN (3, 4)"),
              (Table{"3|<NULL>", "4|1"}));
}

} // namespace
