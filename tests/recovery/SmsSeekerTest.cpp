#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "carve/SeekProgressIndicator.h"
#include "sms/SmsSeeker.h"
#include "sqlite/SqliteAssistant.h"
#include "common/StringFacility.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

using quelt::common::Incident;
using quelt::common::StringFacility;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::isms::SmsSeeker;
using testsupport::SmsDateStyle;
using testsupport::SmsDbContent;
using testsupport::SmsMessageRow;
using testsupport::smsDateSeconds;

namespace {

using Table = std::vector<std::string>;
using testsupport::queryRows;

const char *const VIEW_COLUMNS = "handleId, id, country, obtainWay, content, service, date, "
                                 "dateRead, isDeliverd, isFromMe, isRead, isSent";

Table sorted(Table table)
{
    std::sort(table.begin(), table.end());
    return table;
}

// Local time under TZ CST-8 of seconds since 2001.
std::string localDate(long long seconds)
{
    time_t unix = static_cast<time_t>(seconds + 978307200 + 8 * 3600);
    std::tm parts{};
    gmtime_r(&unix, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The view rows the recovery should give for the fixture content: the live
// messages, and each deleted message unless a live one has its date and read
// date, or its text and date (carved copies among themselves count once).
// carvedHandles names the deleted handles that carving finds.
Table expectedView(const SmsDbContent &content, const std::set<long long> &carvedHandles)
{
    std::map<long long, std::string> handles;
    for (const auto &h : content.handles)
        if (!h.deleted || carvedHandles.count(h.rowid))
            handles[h.rowid] = std::to_string(h.rowid) + "|" + h.id + "|" + h.country;
    std::set<std::pair<long long, long long>> liveKeys;
    std::set<std::string> liveTexts;
    auto textKey = [](const std::string &text, const SmsMessageRow &m) {
        return text + "#" + std::to_string(smsDateSeconds(m.date));
    };
    for (const auto &m : content.messages)
        if (!m.deleted) {
            liveKeys.insert({m.date, m.dateRead});
            liveTexts.insert(textKey(m.text, m));
        }
    Table view;
    std::set<std::string> carvedTexts;
    for (const auto &m : content.messages) {
        std::string text = m.deleted ? StringFacility::washUtf8(m.text) : m.text;
        if (m.deleted && (liveKeys.count({m.date, m.dateRead}) || liveTexts.count(textKey(text, m)) ||
                          !carvedTexts.insert(textKey(text, m)).second))
            continue;
        auto h = handles.find(m.handleId);
        std::ostringstream row;
        row << (h == handles.end() ? "<NULL>|<NULL>|<NULL>" : h->second) << "|"
            << (m.deleted ? 2 : 1) << "|" << text << "|" << m.service << "|"
            << localDate(smsDateSeconds(m.date)) << "|" << smsDateSeconds(m.dateRead) << "|"
            << m.isDelivered << "|" << m.isFromMe << "|" << m.isRead << "|" << m.isSent;
        view.push_back(row.str());
    }
    return sorted(view);
}

// Carving also meets the remains of rows whose cells were moved or partly
// overwritten when pages split: copies cut short, with shifted values. Every
// row beyond the expected ones must be such a carved remnant.
void expectViewWithRemnants(const Table &view, const Table &expected, const SmsDbContent &content)
{
    Table missing;
    Table extra;
    std::set_difference(expected.begin(), expected.end(), view.begin(), view.end(),
                        std::back_inserter(missing));
    std::set_difference(view.begin(), view.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_EQ(missing, Table{});
    for (const auto &row : extra) {
        bool remnant = false;
        for (const auto &m : content.messages) {
            std::string text = StringFacility::washUtf8(m.text);
            remnant = remnant || row.find("|2|" + text.substr(0, 8)) != std::string::npos;
        }
        EXPECT_TRUE(remnant) << "unexpected row " << row;
    }
    EXPECT_LE(extra.size(), 3u);
}

class SmsSeekerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "CST-8", 1);
        tzset();
    }

    std::string write(const SmsDbContent &content, const std::string &table = "message")
    {
        std::string path = dir_.file("sms-" + std::to_string(++files_) + ".db");
        testsupport::writeSmsDb(path, content, table);
        return path;
    }

    testsupport::TempDir dir_;
    unsigned files_ = 0;
};

} // namespace

TEST_F(SmsSeekerTest, RebuildsTheHistoryAlikeWithOneAndFourThreads)
{
    struct {
        SmsDateStyle style;
        std::set<long long> carvedHandles;
    } cases[] = {
        {SmsDateStyle::Seconds, {6}},
        // The newer handle table has a column more: its deleted handles are
        // carved by the phone's own declaration of it all the same.
        {SmsDateStyle::Nanoseconds, {6}},
    };
    for (const auto &c : cases) {
        // Enough deleted messages for carving to write them in several
        // transactions.
        auto content = testsupport::sampleSmsContent(c.style, 1500);
        std::string path = write(content);
        Table expected = expectedView(content, c.carvedHandles);
        Table views[2];
        unsigned threadCounts[] = {1, 4};
        for (int t = 0; t < 2; ++t) {
            SmsSeeker seeker(path, "", nullptr);
            Incident incident;
            seeker.seek(threadCounts[t], incident);
            ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
            EXPECT_TRUE(seeker.getCarvingIncident().succeeded());
            EXPECT_EQ(seeker.getLostPages(), 0u);
            void *db = seeker.getTargetDb();
            views[t] = sorted(queryRows(db, std::string("SELECT ") + VIEW_COLUMNS + " FROM ISMS_ShortMessage"));
            expectViewWithRemnants(views[t], expected, content);

            Table carvedHandles;
            for (long long id : c.carvedHandles)
                carvedHandles.push_back(std::to_string(id) + "|2");
            EXPECT_EQ(queryRows(db, "SELECT handleId, obtainWay FROM ISMS_Handle WHERE obtainWay=2"),
                      carvedHandles);
            EXPECT_EQ(queryRows(db, "SELECT count(*) FROM ISMS_Handle WHERE obtainWay=1"), Table{"6"});
            EXPECT_EQ(queryRows(db, "SELECT obtainWay FROM ISMS_Message WHERE content = "
                               "'deleted twin of a live message'"),
                      Table{"1"});
        }
        EXPECT_EQ(views[0], views[1]);
    }
}

// Messages are carved while the live ones are read and saved; the carved
// rows still follow every live row, whichever ends first. Here the live
// reading waits until carving is over.
TEST_F(SmsSeekerTest, CarvedRowsFollowTheLiveRowsWhenCarvingEndsFirst)
{
    auto content = testsupport::sampleSmsContent(SmsDateStyle::Seconds, 1500);
    std::string path = write(content);
    for (unsigned threads : {1u, 4u}) {
        SmsSeeker seeker(path, "", nullptr);
        quelt::sqlite::SeekProgressIndicator carving;
        seeker.registerSeekSmsMessageProgressIndicator(&carving);
        bool carvedFirst = false;
        seeker.registerCallbacksToSelectSmsMessages(
            [&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                unsigned total = 0, done = 0, found = 0;
                unsigned long long ms = 0;
                while (!carvedFirst && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    carving.get(total, ms, done, found, carvedFirst);
                }
            },
            nullptr);
        Incident incident;
        seeker.seek(threads, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_TRUE(carvedFirst);
        void *db = seeker.getTargetDb();
        expectViewWithRemnants(sorted(queryRows(db, std::string("SELECT ") + VIEW_COLUMNS + " FROM ISMS_ShortMessage")),
                               expectedView(content, {6}), content);
        EXPECT_EQ(queryRows(db, "SELECT (SELECT max(rcSmsId) FROM ISMS_Message WHERE obtainWay=1) < (SELECT "
                                "min(rcSmsId) FROM ISMS_Message WHERE obtainWay=2)"),
                  Table{"1"})
            << threads;
    }
}

TEST_F(SmsSeekerTest, ExistingResultPathFails)
{
    std::string path = write(testsupport::sampleSmsContent(SmsDateStyle::Seconds, 10));
    std::string result = dir_.file("result.db");
    testsupport::writeFile(result, "x");
    SmsSeeker seeker(path, result, nullptr);
    Incident incident;
    seeker.seek(2, incident);
    EXPECT_EQ(incident.getMessage(), result + " already exist!");
    EXPECT_EQ(incident.getFilename(), "src/SmsSeeker");
    EXPECT_EQ(incident.getFunctionName(), "createTargetDb");
    EXPECT_EQ(incident.getLineNo(), 134u);
    EXPECT_EQ(testsupport::readFile(result), "x");
}

TEST_F(SmsSeekerTest, MessageTableOfAnotherCaseGivesTheLiveRowsOnly)
{
    auto content = testsupport::sampleSmsContent(SmsDateStyle::Nanoseconds, 40);
    std::string path = write(content, "Message");
    SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    Incident carving = seeker.getCarvingIncident();
    EXPECT_EQ(carving.getMessage(), "table[message] not exist!");
    EXPECT_EQ(carving.getLineNo(), 346u);
    EXPECT_EQ(seeker.getLostPages(), 0u);
    size_t live = std::count_if(content.messages.begin(), content.messages.end(),
                                [](const SmsMessageRow &m) { return !m.deleted; });
    EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT obtainWay, count(*) FROM ISMS_ShortMessage GROUP BY obtainWay"),
              Table{"1|" + std::to_string(live)});
}

TEST_F(SmsSeekerTest, SecondSeekBuildsANewResultDatabaseAndReportsEveryStep)
{
    std::string path = write(testsupport::sampleSmsContent(SmsDateStyle::Seconds, 60));
    SmsSeeker seeker(path, "", nullptr);
    std::vector<std::string> steps;
    auto note = [&steps](const std::string &name) {
        return [&steps, name](uint64_t, auto...) { steps.push_back(name); };
    };
    seeker.registerCallbacksToOpenSourceDb(nullptr, note("openSourceDb"));
    seeker.registerCallbacksToCreateTargetDb(nullptr, note("createTargetDb"));
    seeker.registerCallbacksToOpenDatabase(nullptr, [&steps](uint64_t, uint32_t pageSize, uint32_t pages) {
        steps.push_back("openDatabase " + std::to_string(pageSize) + " " + std::to_string(pages > 1));
    });
    const uint64_t fileSize = testsupport::readFile(path).size();
    seeker.registerCallbacksToReadDatabaseData(nullptr, [&steps, fileSize](uint64_t, uint64_t bytes) {
        steps.push_back("readDatabaseData " + std::to_string(bytes == fileSize));
    });
    seeker.registerCallbacksToSelectSmsHandles(nullptr, [&steps](uint64_t, uint32_t n) {
        steps.push_back("selectSmsHandles " + std::to_string(n));
    });
    seeker.registerCallbacksToSeekSmsHandles([&steps](uint32_t threads) {
        steps.push_back("seekSmsHandles with " + std::to_string(threads));
    }, note("seekSmsHandles"));
    seeker.registerCallbacksToSaveSmsHandlesToTargerDb(nullptr, note("saveSmsHandles"));
    seeker.registerCallbacksToSelectSmsMessages(nullptr, note("selectSmsMessages"));
    seeker.registerCallbacksToSaveSmsMessagesToTargerDb(nullptr, note("saveSmsMessages"));
    seeker.registerCallbacksToSeekSmsMessages(nullptr, note("seekSmsMessages"));
    seeker.registerCallbacksToPostProcess(nullptr, note("postProcess"));

    Incident incident;
    seeker.seek(0, incident);
    ASSERT_TRUE(incident.succeeded());
    const std::string view = std::string("SELECT ") + VIEW_COLUMNS + " FROM ISMS_ShortMessage";
    Table first = sorted(queryRows(seeker.getTargetDb(), view));
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "openSourceDb", "createTargetDb", "openDatabase 4096 1", "readDatabaseData 1",
                         "selectSmsHandles 6", "seekSmsHandles with 1", "seekSmsHandles",
                         "saveSmsHandles", "selectSmsMessages", "saveSmsMessages", "seekSmsMessages",
                         "postProcess"}));
    seeker.seek(3, incident);
    ASSERT_TRUE(incident.succeeded());
    EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), view)), first);
}

TEST_F(SmsSeekerTest, FailedCarvedInsertsAreCountedAndTheLiveRowsKept)
{
    auto content = testsupport::sampleSmsContent(SmsDateStyle::Seconds, 60);
    std::string path = write(content);
    SmsSeeker seeker(path, "", nullptr);
    // Make the result database refuse every carved row.
    seeker.registerCallbacksToSeekSmsMessages(
        [&seeker](uint32_t) {
            Incident created;
            SqliteAssistant::executeSql(seeker.getTargetDb(),
                                        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ISMS_Message "
                                        "WHEN NEW.obtainWay=2 BEGIN SELECT RAISE(ABORT, 'full'); END;",
                                        created);
            ASSERT_TRUE(created.succeeded()) << created.getMessage();
        },
        nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(seeker.getCarvingIncident().getMessage(), "sqlite3_step: constraint failed");
    EXPECT_GT(seeker.getLostPages(), 0u);
    size_t live = std::count_if(content.messages.begin(), content.messages.end(),
                                [](const SmsMessageRow &m) { return !m.deleted; });
    EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT count(*) FROM ISMS_Message"),
              Table{std::to_string(live)});

    // The next seek starts with a clean record.
    seeker.registerCallbacksToSeekSmsMessages(nullptr, nullptr);
    seeker.seek(2, incident);
    EXPECT_TRUE(seeker.getCarvingIncident().succeeded());
    EXPECT_EQ(seeker.getLostPages(), 0u);
}

TEST_F(SmsSeekerTest, LiveRowsOutOfRowidOrderAreEachReadOnce)
{
    auto content = testsupport::sampleSmsContent(SmsDateStyle::Seconds, 10);
    std::string path = write(content);
    // The last cell of the table's last leaf claims a ROWID of its first
    // leaf: SQLite gives ..., 17, 3.
    testsupport::misnumberLastMessageCell(path, 3);
    Table liveTexts;
    for (const auto &m : content.messages)
        if (!m.deleted)
            liveTexts.push_back(m.text);

    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    ASSERT_EXIT(
        {
            alarm(30);
            SmsSeeker seeker(path, "", nullptr);
            Incident incident;
            seeker.seek(2, incident);
            std::exit(incident.succeeded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "the seek does not end";
    SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), "SELECT content FROM ISMS_Message WHERE obtainWay=1")),
              sorted(liveTexts));
}

TEST_F(SmsSeekerTest, Ios7LeftoversThatAreNoMessagesAreDropped)
{
    auto content = testsupport::ios7Content();
    std::string path = write(content);
    SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    Table deleted;
    size_t live = 0;
    for (const auto &m : content.messages) {
        if (m.deleted && m.rowid != 6 && m.rowid != 10)
            deleted.push_back(m.text);
        live += !m.deleted;
    }
    // Every true deleted message is kept; the shifted copy and the empty row
    // (its own conversation under handle 42) are not.
    EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), "SELECT content FROM ISMS_ShortMessage WHERE obtainWay=2")),
              sorted(deleted));
    EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT count(*) FROM ISMS_ShortMessage WHERE obtainWay=1"),
              Table{std::to_string(live)});
}

TEST_F(SmsSeekerTest, FailedLiveSaveEndsTheSeekWithItsFailure)
{
    // Enough live messages for the reading to run batches ahead of a saving
    // that fails in its second batch.
    auto content = testsupport::sampleSmsContent(SmsDateStyle::Seconds, 20000);
    std::string path = write(content);
    SmsSeeker seeker(path, "", nullptr);
    bool saved = false;
    seeker.registerCallbacksToSaveSmsMessagesToTargerDb(
        [&seeker] {
            Incident created;
            SqliteAssistant::executeSql(seeker.getTargetDb(),
                                        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ISMS_Message "
                                        "WHEN NEW.srcSmsId=7001 BEGIN SELECT RAISE(ABORT, 'full'); END;",
                                        created);
            ASSERT_TRUE(created.succeeded()) << created.getMessage();
        },
        [&saved](uint64_t) { saved = true; });
    Incident incident;
    seeker.seek(2, incident);
    EXPECT_EQ(incident.getMessage(), "sqlite3_step: constraint failed");
    EXPECT_FALSE(saved);
    EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT max(srcSmsId) < 7001 FROM ISMS_Message"), Table{"1"});
}

// A live read that SQLite cannot finish keeps the rows it gave; the rows
// after the failure are carved from the root leaf, where every whole record
// outside the freeblocks is live, and added. The failure and the rows added
// are told the user.
TEST_F(SmsSeekerTest, ALiveReadCutShortKeepsItsRowsAndTheCarvingReadsTheRest)
{
    const unsigned PAST_THE_PAGE = 0xFFF0;
    const std::string MALFORMED = "Step return code[11]!; ";
    auto added = [](const std::string &table, unsigned rows) {
        return "table[" + table + "] damaged: [" + std::to_string(rows) +
               "] live rows of its own pages that its live read missed, added!";
    };
    struct Case {
        const char *table;
        unsigned cell; // the cell whose pointer goes astray
        unsigned pointer;
        std::string failure; // of the live read; empty for none
    };
    const Case cases[] = {
        {"message", 4, 0, MALFORMED + added("message", 8)},
        {"message", 4, PAST_THE_PAGE, MALFORMED + added("message", 8)},
        {"handle", 1, PAST_THE_PAGE, MALFORMED + added("handle", 2)},
        // SQLite reads the page header as a row of NULLs: no handle.
        {"handle", 1, 0,
         "table[handle] damaged: [1] rows of its live read come of cell pointers that name no cell, left out!; " +
             added("handle", 1)},
    };
    const SmsDbContent content = testsupport::oneLeafSmsContent();
    Table messages;
    for (const auto &m : content.messages)
        messages.push_back(m.text + (m.deleted ? "|2" : "|1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.pointer));
        std::string path = write(content);
        testsupport::pointRootLeafCell(path, c.table, c.cell, c.pointer);
        SmsSeeker seeker(path, "", nullptr);
        Incident incident;
        seeker.seek(2, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(seeker.getLiveReadIncident().getMessage(), c.failure);
        EXPECT_TRUE(seeker.getCarvingIncident().succeeded()) << seeker.getCarvingIncident().toString("; ");
        EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), "SELECT content, obtainWay FROM ISMS_Message")),
                  sorted(messages));
        EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT handleId, obtainWay FROM ISMS_Handle ORDER BY handleId"),
                  (Table{"1|1", "2|1", "3|1"}));
    }
}

TEST_F(SmsSeekerTest, TablesNamingOneEmptyRootGiveAnEmptyHistory)
{
    // The handle and message tables name one root leaf, which holds no cell.
    const std::string path = dir_.file("shared-root.db");
    testsupport::writeSharedRootSmsDb(path);
    ASSERT_EQ(testsupport::readFile(path).size(), 1024u);
    SmsSeeker seeker(path, "", nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT count(*) FROM ISMS_ShortMessage"), Table{"0"});
}

TEST_F(SmsSeekerTest, RowsOfARootLeafWhosePointersAllNameOneCellAreEachShownOnceAsLive)
{
    // SQLite reads the cell the pointers name once per pointer and none of
    // the others; the carver reads every cell of the page as live.
    SmsDbContent content;
    content.handles = {{1, "+8613800138000", "cn", "SMS", false}, {2, "+8613900139000", "cn", "iMessage", false}};
    for (long long i = 1; i <= 11; ++i) {
        SmsMessageRow m;
        m.rowid = i;
        m.handleId = 1 + i % 2;
        m.text = "message " + std::to_string(i) + " 你好";
        m.service = m.handleId == 1 ? "SMS" : "iMessage";
        m.date = 636249600 + i * 3600;
        m.dateRead = m.date + 60;
        content.messages.push_back(m);
    }
    for (const char *table : {"message", "handle"}) {
        SCOPED_TRACE(table);
        std::string path = write(content);
        testsupport::aimRootPointersAtOneCell(path, table);
        SmsSeeker seeker(path, "", nullptr);
        Incident incident;
        seeker.seek(2, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
        Table messages;
        for (const auto &m : content.messages)
            messages.push_back(std::to_string(m.handleId) + "|1|" + m.text);
        EXPECT_EQ(sorted(queryRows(seeker.getTargetDb(), "SELECT handleId, obtainWay, content FROM ISMS_ShortMessage")),
                  sorted(messages));
        EXPECT_EQ(queryRows(seeker.getTargetDb(), "SELECT handleId, obtainWay FROM ISMS_Handle ORDER BY handleId"),
                  (Table{"1|1", "2|1"}));
    }
}

// A deleted message whose text is a few emoji keeps them: a thumb and its
// skin tone, a face, a heart with its variation selector.
TEST_F(SmsSeekerTest, DeletedTextsOfEmojiAreRecoveredWhole)
{
    const std::vector<std::string> emoji = {"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbb", "\xf0\x9f\x98\x80",
                                            "\xe2\x9d\xa4\xef\xb8\x8f", "\xf0\x9f\x99\x8f\xf0\x9f\x8f\xbc\xf0\x9f\x91\x8c"};
    auto content = testsupport::sampleSmsContent(SmsDateStyle::Nanoseconds, 40);
    size_t given = 0;
    for (SmsMessageRow &m : content.messages) {
        if (m.deleted && given < emoji.size())
            m.text = emoji[given++];
    }
    ASSERT_EQ(given, emoji.size());
    SmsSeeker seeker(write(content), "", nullptr);
    Incident incident;
    seeker.seek(2, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    const Table carved = queryRows(seeker.getTargetDb(), "SELECT content FROM ISMS_Message WHERE obtainWay = 2");
    for (const std::string &text : emoji)
        EXPECT_EQ(std::count(carved.begin(), carved.end(), text), 1) << text;
}
