#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ContactsFixtures.h"
#include "MessagesFixtures.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "TempDir.h"
#include "sqlite/SqliteAssistant.h"
#include "app_message.h"
#include "backup.h"
#include "despatch.h"
#include "reader_database.h"

namespace {

using commom::details::app_message;
using commom::details::sms_detail;
using testsupport::BackupBuilder;
using testsupport::Report;
using testsupport::SqlValue;
using testsupport::ViewRow;
using Storage = BackupBuilder::Storage;
using namespace commom::details;

const char *const HOME = "HomeDomain";
const char *const SMS_DB = "Library/SMS/sms.db";
const int LIVE = 1;
const int CARVED = 2;

// The reader with its steps open to the tests.
class MessagesReader : public app_message {
public:
    using app_message::app_message;
    using app_message::read_conversations;
};

// A read-only connection to a database file, closed with the object.
class Connection {
public:
    explicit Connection(const std::string &path)
    {
        quelt::common::Incident incident;
        db_ = quelt::sqlite::baseapi::SqliteAssistant::openDatabaseReadOnly(path, incident);
        EXPECT_TRUE(db_) << incident.getMessage();
    }
    ~Connection() { quelt::sqlite::baseapi::SqliteAssistant::closeDatabase(db_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    void *get() const { return db_; }

private:
    void *db_ = nullptr;
};

address_detail contact(const std::string &displayName, const std::string &first, const std::string &last,
                       std::vector<std::string> phones)
{
    address_detail c;
    c.display_name = displayName;
    c.first_name = first;
    c.last_name = last;
    c.phones = std::move(phones);
    c.status = 1;
    return c;
}

struct Item {
    int handleId;
    std::string name;
    std::string lastDate;
    std::string countText;
    bool deleted;

    bool operator==(const Item &o) const
    {
        return handleId == o.handleId && name == o.name && lastDate == o.lastDate && countText == o.countText &&
               deleted == o.deleted;
    }
};

std::ostream &operator<<(std::ostream &os, const Item &item)
{
    return os << item.handleId << " " << item.name << " [" << item.lastDate << "] " << item.countText << " "
              << item.deleted;
}

std::vector<Item> itemsOf(const std::vector<TextmsgDataItem> &items)
{
    std::vector<Item> out;
    for (const auto &item : items) {
        EXPECT_EQ(0, item.checkState) << item.handleId;
        out.push_back({item.handleId, item.name.toStdString(), item.lastDate.toStdString(),
                       item.countText.toStdString(), item.deleted});
    }
    return out;
}

// The reports of one seek: started, the step messages, then finished.
std::vector<Report> seekReports(const std::vector<std::string> &stepMessages)
{
    std::vector<Report> reports{{OP_SCAN, TYPE_PROGRESS, testsupport::READER_START, "", ""},
                                {OP_SMS, TYPE_STARTED, testsupport::READER_START, "", ""}};
    for (const auto &msg : stepMessages)
        reports.push_back({OP_SMS, TYPE_MESSAGE, 0, msg, ""});
    const double end = testsupport::READER_START + testsupport::READER_WIDTH;
    reports.push_back({OP_SCAN, TYPE_PROGRESS, end, "", ""});
    reports.push_back({OP_SMS, TYPE_FINISHED, end, "", ""});
    return reports;
}

class MessagesReaderTest : public RecordingTest {
protected:
    BackupBuilder backupOf(const std::string &smsDb)
    {
        BackupBuilder builder(dir.file("backup"));
        builder.file(HOME, SMS_DB, smsDb);
        return builder;
    }

    std::vector<Report> reports() const { return testsupport::withoutProgressTicks(recorder.reports(), OP_SMS); }

    testsupport::ScopedTimeZone utc{"UTC0"};
};

TEST_F(MessagesReaderTest, ListsConversationsNewestFirstNamedAfterTheContacts)
{
    BackupBuilder builder = backupOf(testsupport::smsDbBytes(testsupport::conversationsContent()));
    const auto before = testsupport::folderSnapshot(builder.folder());

    struct Case {
        const char *name;
        std::vector<address_detail> contacts;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"contacts",
         {contact("中国移动", "", "", {"10086"}), contact("", "San", "Zhang", {"5551234567"}),
          contact("张三", "三", "张", {"13800138000", "13900139000"})},
         {"张三", "10086", "San Zhang", "friend@example.com", "未知联系人-800001", "未知联系人-800002"}},
        {"no contacts",
         {},
         {"+8613800138000", "10086", "+15551234567", "friend@example.com", "未知联系人-800001",
          "未知联系人-800002"}},
    };
    for (const Case &c : cases) {
        auto reader = testsupport::readerOf<MessagesReader>(builder);
        reader.contact_list = c.contacts;
        reader.seek("");
        EXPECT_EQ((std::vector<Item>{{1, c.names[0], "2021-03-01 05:00:00", "5(2)", true},
                                     {2, c.names[1], "2021-03-01 07:00:00", "2", false},
                                     {3, c.names[2], "2021-03-01 08:00:00", "1", false},
                                     {4, c.names[3], "2002-01-01 00:00:00", "1", false},
                                     {800001, c.names[4], "2021-03-01 10:00:00", "1", false},
                                     {800002, c.names[5], "2021-03-01 09:00:00", "1", false}}),
                  itemsOf(reader.message_items))
            << c.name;

        std::vector<std::string> texts;
        for (const sms_detail &m : reader.message_groups[1]) {
            EXPECT_EQ(1, m.handle_id);
            EXPECT_EQ("+8613800138000", m.address);
            EXPECT_EQ("cn", m.country);
            EXPECT_EQ("SMS", m.service);
            EXPECT_EQ(m.is_from_me, m.is_sent);
            EXPECT_NE(m.is_from_me, m.is_read);
            texts.push_back(std::to_string(m.obtain_way) + (m.is_from_me ? " me " : " ") + m.date + " " + m.content);
        }
        EXPECT_EQ((std::vector<std::string>{
                      "2 2021-03-01 05:00:00 五点删掉的最新一条：今晚聚餐改到周六，记得通知大家",
                      "1 2021-03-01 04:00:00 四点：我到楼下了 \xF0\x9F\x98\x80",
                      "1 me 2021-03-01 03:00:00 三点：好的，到了给你打电话",
                      "2 2021-03-01 02:00:00 两点那条删掉了：明天下午三点在公司楼下见，别忘了带合同",
                      "1 me 2021-03-01 01:00:00 你好，第一条",
                  }),
                  texts);
        EXPECT_EQ(testsupport::MARCH_2021 + 4 * 3600, reader.message_groups[1][1].date_read);
    }
    EXPECT_EQ(testsupport::twice(seekReports({})), reports());
    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder())) << "the backup is opened read-only";
}

TEST_F(MessagesReaderTest, ReportsWhyTheMessagesCannotBeRead)
{
    struct Case {
        const char *name;
        std::string folder;
        std::string content;
        Storage storage;
        std::string failure; // empty: what the seeker reports
    };
    const std::string smsDb = testsupport::smsDbBytes(testsupport::conversationsContent());
    const Case cases[] = {
        {"no file", "", "", Storage::Flat, "sms not exsit"},
        {"not stored", dir.file("missing"), smsDb, Storage::Missing, "sms.db not exsit"},
        {"unopenable", testsupport::unopenableFolder(dir.path()), smsDb, Storage::TwoLevel, ""},
        {"not a database", dir.file("garbage"), std::string(4096, 'x'), Storage::Flat, ""},
    };
    for (const Case &c : cases) {
        const auto run = seekOneFileBackup<MessagesReader>(c.folder, HOME, SMS_DB, c.content, c.storage);
        std::string failure = c.failure;
        if (failure.empty()) {
            failure = testsupport::seekerOutcome(run.builder.storedPath(run.builder.entries().front())).failure;
            EXPECT_NE("", failure) << c.name;
        }
        EXPECT_TRUE(run.reader.message_items.empty()) << c.name;
        EXPECT_TRUE(run.reader.message_groups.empty()) << c.name;
        EXPECT_EQ(testsupport::readerReports({{OP_SMS, failure}}),
                  testsupport::withoutProgressTicks(run.reports, OP_SMS))
            << c.name;
    }
}

TEST_F(MessagesReaderTest, ACarvingFailureKeepsTheLiveMessagesAndIsReported)
{
    // The carver finds the message table by its name as phones write it.
    BackupBuilder builder = backupOf(testsupport::smsDbBytes(testsupport::conversationsContent(), "Message"));
    const std::string carvingFailure =
        testsupport::seekerOutcome(builder.storedPath(builder.entries().front())).carvingFailure;
    EXPECT_NE(std::string::npos, carvingFailure.find("Message: table[message] not exist!")) << carvingFailure;

    auto reader = testsupport::readerOf<MessagesReader>(builder);
    reader.seek("");
    ASSERT_EQ(6u, reader.message_items.size());
    EXPECT_EQ((Item{1, "+8613800138000", "2021-03-01 04:00:00", "3", false}), itemsOf(reader.message_items)[0]);
    EXPECT_EQ(seekReports({carvingFailure}), reports());
}

// Damaged live rows: the page shows what an undamaged file shows, and the
// user learns of the damage.
TEST_F(MessagesReaderTest, DamagedLiveRowsShowAsTheWholeFileDoesAndTheDamageIsReported)
{
    // The fourth live message's cell pointer leads out of the page: SQLite
    // gives the first three rows, then fails; the carver reads the others
    // from the root leaf, live ones as live.
    const unsigned PAST_THE_PAGE = 0xFFF0;
    const std::string pointedAway = dir.file("pointed-away.db");
    testsupport::writeFile(pointedAway, testsupport::smsDbBytes(testsupport::conversationsContent()));
    testsupport::pointRootLeafCell(pointedAway, "message", 3, PAST_THE_PAGE);
    // A flag of the fourth live message holds a text: SQLite reads it as 0
    // and goes on.
    testsupport::SmsDbContent textInAFlag = testsupport::conversationsContent();
    textInAFlag.asIs = {{"message", 4, "is_read", SqlValue::text("abc")}};

    struct Case {
        const char *name;
        std::string smsDb;
        const char *failure;
    };
    const Case cases[] = {
        {"pointed-away", testsupport::readFile(pointedAway), "Message: Step return code[11]!"},
        {"text-in-a-flag", testsupport::smsDbBytes(textInAFlag), "Message: 'is_read' type not INTEGER!"},
    };
    for (const Case &c : cases) {
        const auto run = seekOneFileBackup<MessagesReader>(dir.file(c.name), HOME, SMS_DB, c.smsDb, Storage::Flat);
        const std::string liveReadFailure =
            testsupport::seekerOutcome(run.builder.storedPath(run.builder.entries().front())).liveReadFailure;
        EXPECT_NE(std::string::npos, liveReadFailure.find(c.failure)) << liveReadFailure;
        EXPECT_EQ((std::vector<Item>{{1, "+8613800138000", "2021-03-01 05:00:00", "5(2)", true},
                                     {2, "10086", "2021-03-01 07:00:00", "2", false},
                                     {3, "+15551234567", "2021-03-01 08:00:00", "1", false},
                                     {4, "friend@example.com", "2002-01-01 00:00:00", "1", false},
                                     {800001, "未知联系人-800001", "2021-03-01 10:00:00", "1", false},
                                     {800002, "未知联系人-800002", "2021-03-01 09:00:00", "1", false}}),
                  itemsOf(run.reader.message_items))
            << c.name;
        EXPECT_EQ(seekReports({liveReadFailure}), testsupport::withoutProgressTicks(run.reports, OP_SMS)) << c.name;
    }
}

// A leaf whose cell pointers were zeroed reads, in SQLite, as rows of
// nothing: no conversation of their own. The leaf's messages are carved as
// live.
TEST_F(MessagesReaderTest, RowsOfNothingFromAZeroedLeafAreNoConversation)
{
    // Later messages of the third handle fill leaves after the first.
    const int LATER = 40;
    testsupport::SmsDbContent content = testsupport::conversationsContent();
    for (int i = 1; i <= LATER; ++i) {
        const long long rowid = static_cast<long long>(content.messages.size()) + 1;
        const long long date = (testsupport::MARCH_2021 + 7 * 3600 + i) * 1000000000LL;
        content.messages.push_back({rowid, 3, "稍后的第" + std::to_string(i) + "条：周末一起吃饭吧", "SMS", date, date, 1, 0,
                                    1, 0, false});
    }
    const std::string damaged = dir.file("sms.db");
    testsupport::writeFile(damaged, testsupport::smsDbBytes(content));
    testsupport::zeroLastLeafCellPointers(damaged, "message");
    BackupBuilder builder = backupOf(testsupport::readFile(damaged));

    auto reader = testsupport::readerOf<MessagesReader>(builder);
    reader.seek("");
    EXPECT_EQ((std::vector<Item>{{1, "+8613800138000", "2021-03-01 05:00:00", "5(2)", true},
                                 {2, "10086", "2021-03-01 07:00:00", "2", false},
                                 {3, "+15551234567", "2021-03-01 08:00:00", std::to_string(LATER + 1), false},
                                 {4, "friend@example.com", "2002-01-01 00:00:00", "1", false},
                                 {800001, "未知联系人-800001", "2021-03-01 10:00:00", "1", false},
                                 {800002, "未知联系人-800002", "2021-03-01 09:00:00", "1", false}}),
              itemsOf(reader.message_items));
    // The user learns that the leaf's pointers name no cell, and that its
    // rows were carved.
    const std::vector<Report> got = reports();
    const size_t STEP_MESSAGE = 2;
    ASSERT_EQ(got.size(), seekReports({""}).size());
    const std::string told = got[STEP_MESSAGE].msg;
    for (const char *departure : {"table[message] damaged: [15] rows of its live read come of cell pointers that name "
                                  "no cell, left out!",
                                  "table[message] damaged: [15] live rows of its own pages that its live read missed, "
                                  "added!"})
        EXPECT_NE(told.find(departure), std::string::npos) << told;
    EXPECT_EQ(seekReports({told}), got);
}

TEST_F(MessagesReaderTest, AFailedQueryOfTheResultsIsAStepMessage)
{
    const std::string path = dir.file("results.db");
    testsupport::writeFile(path, testsupport::databaseBytes("CREATE TABLE ISMS_Message (rcSmsId INTEGER);"));
    auto reader = testsupport::readerOf<MessagesReader>(BackupBuilder(dir.file("backup")));
    reader.message_groups[3] = {sms_detail()};
    reader.read_conversations(Connection(path).get());

    const auto got = recorder.reports();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(OP_SMS, got[0].operation);
    EXPECT_EQ(TYPE_MESSAGE, got[0].type);
    EXPECT_EQ(0, got[0].progress);
    EXPECT_NE(std::string::npos, got[0].msg.find("no such table: ISMS_ShortMessage")) << got[0].msg;
    EXPECT_EQ(1u, reader.message_groups.size());
    EXPECT_TRUE(reader.message_items.empty());
}

TEST_F(MessagesReaderTest, GroupsTheResultRowsByHandle)
{
    const SqlValue null = SqlValue::null();
    const auto text = SqlValue::text;
    const auto number = [](long long n) { return SqlValue::of(n); };
    const std::string path = dir.file("results.db");
    testsupport::writeResultView(
        path, {
                  {number(5), text("+8613800138000"), number(LIVE), text("newest"), text("2015-03-02 14:05:09")},
                  {number(5), text("+8613800138000"), number(CARVED), text("older"), text("2015-03-01 08:00:00")},
                  {null, null, number(LIVE), text("no handle"), text("2015-02-01 00:00:00")},
                  {null, null, number(CARVED), text("no handle, no date"), null},
                  {text("7"), text("10010"), number(LIVE), text("handle of text"), text("2015-01-01 00:00:00")},
                  {number(6), text("10086"), number(LIVE), text("2001"), text("2001-06-01 10:00:00")},
                  {number(6), text("10086"), number(LIVE), text("2002"), text("2002-01-01 00:00:00")},
                  {number(8), text("10010"), text("1"), number(42), text("2010-01-01 00:00:00"), text("1")},
              });
    const Connection db(path);
    auto reader = testsupport::readerOf<MessagesReader>(BackupBuilder(dir.file("backup")));
    reader.read_conversations(db.get());
    const std::vector<Item> once{{5, "+8613800138000", "2015-03-02 14:05:09", "2(1)", true},
                                 {6, "10086", "2002-01-01 00:00:00", "1", false},
                                 // Cells of other types leave the fields empty: no text, no way.
                                 {8, "10010", "2010-01-01 00:00:00", "1(1)", true},
                                 {800001, "未知联系人-800001", "2015-02-01 00:00:00", "1", false},
                                 {800002, "未知联系人-800002", "", "1(1)", true}};
    EXPECT_EQ(once, itemsOf(reader.message_items));
    EXPECT_EQ("", reader.message_groups[8][0].content);
    EXPECT_FALSE(reader.message_groups[8][0].is_from_me);
    EXPECT_EQ("older", reader.message_groups[5][1].content);

    // A second read numbers the messages without a handle from the start.
    reader.read_conversations(db.get());
    EXPECT_EQ(5u, reader.message_groups.size());
    EXPECT_EQ(2u, reader.message_groups[800001].size());
    EXPECT_EQ(10u, reader.message_items.size());
    EXPECT_TRUE(recorder.reports().empty());
}

// Every row of the results is read, past the row cap of the other readers:
// a view of that many rows that the reader leaves out (their handle is
// text), newer than the one message that follows them.
TEST_F(MessagesReaderTest, ReadsEveryResultRowPastTheRowCap)
{
    const std::string cap = std::to_string(MAX_ROWS);
    const std::string path = dir.file("results.db");
    testsupport::writeFile(
        path, testsupport::databaseBytes(
                  "CREATE VIEW ISMS_ShortMessage AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i <= " + cap + ") SELECT CASE WHEN i <= " + cap + " THEN 'left out' ELSE 5 END AS handleId, "
                  "'10086' AS id, NULL AS country, i AS rcSmsId, 0 AS validFlag, 1 AS obtainWay, NULL AS pageNumber, "
                  "NULL AS pageOffset, NULL AS srcSmsId, 'last' AS content, NULL AS service, CASE WHEN i <= " + cap +
                  " THEN '2020-01-01 00:00:00' ELSE '2015-01-01 00:00:00' END AS date, NULL AS dateRead, NULL AS "
                  "isDeliverd, 0 AS isFromMe, NULL AS isRead, NULL AS isSent, NULL AS chatId FROM n;"));
    auto reader = testsupport::readerOf<MessagesReader>(BackupBuilder(dir.file("backup")));
    reader.read_conversations(Connection(path).get());
    EXPECT_EQ((std::vector<Item>{{5, "10086", "2015-01-01 00:00:00", "1", false}}), itemsOf(reader.message_items));
    EXPECT_TRUE(recorder.reports().empty());
}

// A group chat is one conversation of all its messages, the owner's and
// the carved ones included; one-to-one chats stay by their handle.
TEST_F(MessagesReaderTest, GroupChatsAreOneConversationEach)
{
    BackupBuilder builder = backupOf(testsupport::smsDbBytes(testsupport::groupChatsContent()));
    auto reader = testsupport::readerOf<MessagesReader>(builder);
    reader.contact_list = {contact("张三", "", "", {"13800138000"}), contact("", "Josh", "Hickman", {"5551234567"})};
    reader.seek("");
    EXPECT_EQ(seekReports({}), reports());

    const int family = app_message::group_chat_key(1);
    const int hiking = app_message::group_chat_key(2);
    // The owner's deleted reply follows its carved link, the deleted message
    // whose link stayed follows that; the one whose link went with its
    // cell's head has nothing that names its chat and stays with its sender.
    EXPECT_EQ((std::vector<Item>{{hiking, "周末爬山", "2021-03-01 01:07:00", "3(1)", true},
                                 {family, "张三, +8613900139000", "2021-03-01 01:04:00", "4(1)", true},
                                 {2, "+8613900139000", "2021-03-01 01:03:00", "1(1)", true},
                                 {3, "Josh Hickman", "2021-03-01 01:09:00", "2", false},
                                 {800001, "未知联系人-800001", "2021-03-01 01:10:00", "1", false}}),
              itemsOf(reader.message_items));
    std::vector<std::string> texts;
    for (const sms_detail &message : reader.message_groups[family])
        texts.push_back(message.content);
    EXPECT_EQ((std::vector<std::string>{"deleted, its link kept, a text long enough to carve", "我也来", "我也在", "大家好"}),
              texts);

    // The page of a group chat names the sender of each incoming message.
    testsupport::TempDir pages;
    ASSERT_TRUE(reader.message_get_record_html(family, pages.file("group.html"), false));
    const std::string page = testsupport::readFile(pages.file("group.html"));
    std::vector<std::string> senders;
    for (size_t at = page.find("<p class=\"sender\">"); at != std::string::npos;
         at = page.find("<p class=\"sender\">", at + 1)) {
        const size_t from = page.find('>', at) + 1;
        senders.push_back(page.substr(from, page.find("</p>", from) - from));
    }
    EXPECT_EQ((std::vector<std::string>{"张三", "+8613900139000", "张三"}), senders);
    ASSERT_TRUE(reader.message_get_record_html(3, pages.file("single.html"), false));
    EXPECT_EQ(std::string::npos, testsupport::readFile(pages.file("single.html")).find("class=\"sender\""));
}

TEST_F(MessagesReaderTest, NamesAConversationAfterTheFirstContactWithItsNumber)
{
    const address_detail zhang = contact("张三", "", "", {"13800138000"});
    address_detail bank = contact("", "", "", {"4008895588"});
    bank.organization = "Acme Bank";
    struct Case {
        std::string address;
        std::vector<address_detail> contacts;
        std::string name;
    };
    const Case cases[] = {
        {"+8613800138000", {contact("", "", "", {"12345678"}), zhang}, "张三"},
        {"13800138000", {contact("张三", "", "", {"+8613800138000"})}, "张三"},
        // Numbers shorter than seven characters name nobody.
        {"10086", {contact("中国移动", "", "", {"10086"})}, "10086"},
        {"10086", {contact("客服", "", "", {"95510086"})}, "客服"},
        {"+15551234567", {contact("", "San", "Zhang", {"555", "5551234567"})}, "San Zhang"}, // Latin parts take a blank
        {"+15551234567", {contact("", "", "", {"5551234567"}), zhang}, "+15551234567"},
        {"friend@example.com", {zhang}, "friend@example.com"},
        {"4008895588", {bank}, "Acme Bank"}, // a company goes by its organization
        {"", {contact("", "", "", {"1234567"}), zhang}, "未知联系人-800001"},
    };
    for (const Case &c : cases) {
        testsupport::TempDir caseDir;
        const std::string path = caseDir.file("results.db");
        testsupport::writeResultView(path, {{c.address.empty() ? SqlValue::null() : SqlValue::of(1LL),
                                             SqlValue::text(c.address), SqlValue::of(1LL), SqlValue::text("hi"),
                                             SqlValue::text("2015-03-02 14:05:09")}});
        auto reader = testsupport::readerOf<MessagesReader>(BackupBuilder(caseDir.file("backup")));
        reader.contact_list = c.contacts;
        reader.read_conversations(Connection(path).get());
        ASSERT_EQ(1u, reader.message_items.size()) << c.address;
        EXPECT_EQ(c.name, reader.message_items[0].name.toStdString()) << c.address;
    }
}

TEST_F(MessagesReaderTest, AScanNamesTheConversationsAfterTheContactsAndLeavesTheBackupUnchanged)
{
    BackupBuilder builder = backupOf(testsupport::smsDbBytes(testsupport::conversationsContent()));
    builder.file(HOME, "Library/AddressBook/AddressBook.sqlitedb",
                 testsupport::addressBookBytes({{1, {{"DisplayName", "张三"}, {"Phone", "13800138000 8613800138000 a b"}}, false}}));
    builder.writeManifestMbdb();
    const auto before = testsupport::folderSnapshot(builder.folder());
    const auto b = std::make_shared<commom::details::backup>(builder.folder());
    ASSERT_TRUE(b->seek(commom::details::APP_ALL, ""));
    ASSERT_TRUE(recorder.waitForScanFinished());
    ASSERT_TRUE(waitForScanEnd(b));

    // contacts 1, messages 1, other photos 1.
    const double step = 100.0 / 3;
    EXPECT_EQ((std::vector<Report>{{OP_ITHMB, TYPE_ERROR, 0, builder.folder(), ""},
                                   {OP_SCAN, TYPE_STARTED, 0, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 0, "", ""},
                                   {OP_CONTACT, TYPE_STARTED, 0, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, step, "", ""},
                                   {OP_CONTACT, TYPE_FINISHED, step, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, step, "", ""},
                                   {OP_SMS, TYPE_STARTED, step, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 2 * step, "", ""},
                                   {OP_SMS, TYPE_FINISHED, 2 * step, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 2 * step, "", ""},
                                   {OP_OTHER_PHOTO, TYPE_STARTED, 2 * step, "", ""},
                                   {OP_SCAN, TYPE_PROGRESS, 100, "", ""},
                                   {OP_OTHER_PHOTO, TYPE_FINISHED, 100, "", ""},
                                   {OP_SCAN, TYPE_FINISHED, 0, "", ""}}),
              testsupport::withoutProgressTicks(reports(), OP_CONTACT));
    std::vector<TextmsgDataItem> items;
    b->list_all_message_items(items);
    ASSERT_EQ(6u, items.size());
    EXPECT_EQ((Item{1, "张三", "2021-03-01 05:00:00", "5(2)", true}), itemsOf(items)[0]);
    EXPECT_EQ("10086", items[1].name.toStdString());
    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder())) << "a scan never writes into the backup";
}

} // namespace
