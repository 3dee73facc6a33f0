#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "ReportRecorder.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "WalFixture.h"
#include "WchatFixture.h"
#include "app_wchat.h"
#include "backup.h"
#include "report_channel.h"

using commom::details::app_wchat;
using commom::details::report_channel;
using commom::details::OP_WCHAT;
using commom::details::OP_WCHAT_PROGRESS;
using commom::details::TYPE_ERROR;
using commom::details::TYPE_FINISHED;
using commom::details::TYPE_PROGRESS;
using commom::details::TYPE_STARTED;
using testsupport::BackupBuilder;
using testsupport::Report;
using testsupport::SqlValue;
using testsupport::WCHAT_DOMAIN;

namespace {

const std::string KEY_A = testsupport::wchatAccountKey('a');
const std::string KEY_B = testsupport::wchatAccountKey('b');
const double START = 10;
const double WIDTH = 20;

// The names in a folder, in name order; empty when there is no folder.
std::vector<std::string> folderNames(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// A backup whose WeChat domain holds two accounts, an account folder of
// zeros and folders that make no account; the stand-in sw answers account A
// with result0.db and account B with result1.db.
class WchatScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(temp);
        std::filesystem::create_directories(control);
        ::setenv("LOOMFIX_FAKE_SW_DIR", control.c_str(), 1);
        channel->set_temp_dir(temp);
        channel->set_bin_path(FAKE_SW_FOLDER);
        channel->set_notify_callback(recorder.callback());
        writeResults();
    }
    void TearDown() override
    {
        channel->set_notify_callback(nullptr);
        channel->set_temp_dir("");
        channel->set_bin_path("");
    }

    BackupBuilder &backup()
    {
        testsupport::addWchatAccount(builder, KEY_A, {"wxid_owner_a", "甲", "13800000001", "ea", "http://h/a/132"},
                                     {{"wxid_a2", "cached <hi>"}, {"wxid_other", "other"}});
        testsupport::addWchatAccount(builder, KEY_B, {"wxid_owner_b", "乙", "13800000002", "eb", ""}, {});
        testsupport::addWchatAccount(builder, testsupport::wchatAccountKey('0'), {"wxid_zero", "z", "", "", ""}, {});
        const std::string noArchive = testsupport::wchatAccountKey('c');
        const std::string plainArchive = testsupport::wchatAccountKey('d');
        const std::string noMain = testsupport::wchatAccountKey('e');
        builder.file(WCHAT_DOMAIN, noArchive + "/DB/MM.sqlite", testsupport::wchatMainDatabase())
            .file(WCHAT_DOMAIN, plainArchive + "/DB/MM.sqlite", testsupport::wchatMainDatabase())
            .file(WCHAT_DOMAIN, plainArchive + "/mmsetting.archive", "<plist/>")
            .file(WCHAT_DOMAIN, noMain + "/mmsetting.archive",
                  testsupport::wchatSettingsArchive({"wxid_e", "e", "", "", ""}))
            .file(WCHAT_DOMAIN, KEY_A + "/session/data/9/000000", testsupport::sessionCacheFile("wxid_x", "x"))
            .file(WCHAT_DOMAIN, KEY_A + "/session/data/8/gone", "", BackupBuilder::Storage::Missing)
            .file(WCHAT_DOMAIN, KEY_A + "/pic.jpg", "jpeg");
        builder.info("iPhone", "SERIAL", 600000000).writeManifestDb();
        return builder;
    }

    std::shared_ptr<app_wchat> reader()
    {
        auto wchat = std::make_shared<app_wchat>(builder.folder());
        auto files = testsupport::fileMapOf(builder);
        wchat->swap_file_map(files);
        wchat->progress_start = START;
        wchat->progress_width = WIDTH;
        return wchat;
    }

    void writeResults()
    {
        testsupport::SqliteFixture a(control + "/result0.db", 4096);
        a.exec(testsupport::WCHAT_RESULT_SCHEMA);
        const auto contact = [&a](long long id, const char *usr, const char *nick, long long chats, long long rc) {
            testsupport::addWchatFriend(a, {SqlValue::of(id), SqlValue::text(usr), SqlValue::text(nick),
                                            SqlValue::of(chats), SqlValue::of(rc), SqlValue::of(1600000000LL),
                                            SqlValue::text(nick), SqlValue::null()});
        };
        contact(1, "wxid_a1", "朋友一", 12, 3);
        contact(2, "wxid_a2", "朋友二", 5, 0);
        contact(3, "gh_news", "新闻", 7, 0);
        contact(4, "123@chatroom", "群", 9, 1);
        contact(5, "wxid_u", "未知联系人-1", 4, 0);
        testsupport::addWchatLostMessage(a, SqlValue::of(1LL), SqlValue::text("2020-01-01"), "lost one");
        testsupport::addWchatLostMessage(a, SqlValue::of(2LL), SqlValue::text("2020-01-02"), "lost two");
        a.close();
        testsupport::SqliteFixture b(control + "/result1.db", 4096);
        b.exec(testsupport::WCHAT_RESULT_SCHEMA);
        testsupport::addWchatFriend(b, {SqlValue::of(1LL), SqlValue::text("wxid_b1"), SqlValue::text("B1"),
                                        SqlValue::of(1LL), SqlValue::of(0LL), SqlValue::null(), SqlValue::null(),
                                        SqlValue::null()});
        b.close();
    }

    void setMode(const std::string &mode) { testsupport::writeFile(control + "/mode", mode); }

    // The sw calls so far: each the current folder followed by the arguments.
    std::vector<std::vector<std::string>> swCalls() const
    {
        std::vector<std::vector<std::string>> calls;
        for (const std::string &line : split(testsupport::readFile(control + "/calls.txt"), '\n'))
            calls.push_back(split(line, '\t'));
        return calls;
    }

    // The files the call's sw found in its input folder, one name a line.
    std::string inputsOf(const std::vector<std::string> &call) const
    {
        return testsupport::readFile(control + "/inputs-" + std::filesystem::path(call.at(4)).filename().string() +
                                     ".txt");
    }

    // The account's own reports from the first-th on, in order.
    std::vector<Report> accountReports(const std::string &key, size_t first = 0) const
    {
        const auto all = recorder.reports();
        std::vector<Report> out;
        for (size_t i = first; i < all.size(); ++i)
            if ((all[i].operation == OP_WCHAT || all[i].operation == OP_WCHAT_PROGRESS) && all[i].key == key)
                out.push_back(all[i]);
        return out;
    }

    static std::vector<WchatDataItem> list(app_wchat &wchat, const std::string &key,
                                           void (commom::details::wchat_account::*lister)(std::vector<WchatDataItem> &))
    {
        std::vector<WchatDataItem> rows;
        ((*wchat.get_wchat_account_ptr(key)).*lister)(rows);
        return rows;
    }

    std::shared_ptr<report_channel> channel = commom::utils::singleton<report_channel>::instance_ptr();
    testsupport::ReportRecorder recorder;
    testsupport::TempDir dir;
    std::string temp = dir.file("temp");
    std::string control = dir.file("control");
    BackupBuilder builder{dir.file("backup")};
};

TEST_F(WchatScanTest, DiscoveryFindsTheAccountsWithAMainDatabaseAndAReadableArchive)
{
    EXPECT_EQ(2, app_wchat(dir.path()).step_count());
    backup();
    const auto wchat = reader();
    const auto accounts = wchat->list_wchat_accounts();
    ASSERT_EQ((std::vector<std::string>{KEY_A, KEY_B}),
              (std::vector<std::string>{accounts.begin()->first, std::next(accounts.begin())->first}));
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ("wxid_owner_a", accounts.at(KEY_A).usrName);
    EXPECT_EQ("甲", accounts.at(KEY_A).nickName);
    EXPECT_EQ("13800000001", accounts.at(KEY_A).mobilePhone);
    EXPECT_EQ("ea", accounts.at(KEY_A).extraText);
    EXPECT_EQ("http://h/a/132", accounts.at(KEY_A).headImgUrl);
    EXPECT_EQ("", accounts.at(KEY_B).headImgUrl);
    EXPECT_EQ(4, wchat->step_count());

    const auto a = wchat->get_wchat_account_ptr(KEY_A);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(builder.storedPath(builder.entries()[0]), a->mm_path);
    EXPECT_EQ(builder.storedPath(builder.entries()[1]), a->contact_path);
    EXPECT_EQ("", a->fts_path);
    EXPECT_EQ(builder.storedPath(builder.entries()[3]), a->session_db_path);
    // The two cache files of the account, not the one ending in zeros nor the one not stored.
    EXPECT_EQ(2u, a->session_files.size());
    for (const auto &file : a->session_files)
        EXPECT_EQ(std::string::npos, file.second.find("000000"));
    EXPECT_EQ(nullptr, wchat->get_wchat_account_ptr("Documents/unknown"));
    EXPECT_EQ("", wchat->get_wchat_db_path(KEY_A));
}

TEST_F(WchatScanTest, AnAccountsDatabasesAreTheRowsAtTheirOwnPathsWhoseFilesAreThere)
{
    const std::string keyC = testsupport::wchatAccountKey('c');
    const std::string last(40, 'f');
    const std::string nextToLast(40, 'e');
    testsupport::addWchatAccount(builder, KEY_A, {"wxid_owner_a", "甲", "", "", ""}, {});
    // Stray rows that come last in fileID order, their files missing; an
    // account whose main database is listed but not stored.
    builder.rawFile(WCHAT_DOMAIN, KEY_A + "/DB/old/MM.sqlite", last, "", BackupBuilder::Storage::Missing)
        .rawFile(WCHAT_DOMAIN, KEY_A + "/DB/old/WCDB_Contact.sqlite", nextToLast, "", BackupBuilder::Storage::Missing)
        .file(WCHAT_DOMAIN, keyC + "/mmsetting.archive", testsupport::wchatSettingsArchive({"wxid_c", "丙", "", "", ""}))
        .file(WCHAT_DOMAIN, keyC + "/DB/MM.sqlite", "", BackupBuilder::Storage::Missing);
    const auto wchat = reader();

    const auto accounts = wchat->list_wchat_accounts();
    ASSERT_EQ(2u, accounts.size());
    const auto a = wchat->get_wchat_account_ptr(KEY_A);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(builder.storedPath(builder.entries()[0]), a->mm_path);
    EXPECT_EQ(builder.storedPath(builder.entries()[1]), a->contact_path);
    // The account that cannot be read is listed, and its run says why.
    ASSERT_EQ(1u, accounts.count(keyC));
    EXPECT_EQ("wxid_c", accounts.at(keyC).usrName);
    wchat->seek(keyC);
    const auto reports = accountReports(keyC);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ((Report{OP_WCHAT, TYPE_ERROR, 0, "MM.sqlite is not exist", keyC}), reports.back());
}

// A damaged copy of an account's file first in fileID order does not hide
// the account: of several rows of one file, the one whose file reads is taken.
TEST_F(WchatScanTest, OfSeveralRowsOfAnAccountFileTheOneThatReadsIsTaken)
{
    testsupport::addWchatAccount(builder, KEY_A, {"wxid_owner_a", "甲", "", "", ""}, {});
    builder.rawFile(WCHAT_DOMAIN, KEY_A + "/mmsetting.archive", std::string(40, '0'), "bplist00" + std::string(40, '\x7f'))
        .rawFile(WCHAT_DOMAIN, KEY_A + "/DB/MM.sqlite", std::string(39, '0') + "1", std::string(4096, 'x'));
    const auto wchat = reader();
    const auto accounts = wchat->list_wchat_accounts();
    ASSERT_EQ(1u, accounts.count(KEY_A));
    EXPECT_EQ("wxid_owner_a", accounts.at(KEY_A).usrName);
    EXPECT_EQ(builder.storedPath(builder.entries()[0]), wchat->get_wchat_account_ptr(KEY_A)->mm_path);
}

// Of several rows of MM.sqlite, the one whose chat tables live only in its
// log is taken: each is read with the log beside it.
TEST_F(WchatScanTest, OfSeveralRowsOfTheMainDatabaseTheOneReadWithItsLogIsTaken)
{
    testsupport::addWchatAccount(builder, KEY_A, {"wxid_owner_a", "甲", "", "", ""}, {});
    testsupport::LoggedContent tablesInTheLog;
    tablesInTheLog.loggedPart = [](sqlite3 *db) {
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE Chat_1 (Message TEXT)", nullptr, nullptr, nullptr));
    };
    const testsupport::LoggedDatabase logged = testsupport::writeLogged(dir.path(), "MM.sqlite", tablesInTheLog);
    const BackupBuilder::Entry mm = builder.entries()[0];
    testsupport::writeFile(builder.storedPath(mm), testsupport::readFile(logged.path));
    builder.file(WCHAT_DOMAIN, KEY_A + "/DB/MM.sqlite-wal", testsupport::readFile(logged.walPath))
        .rawFile(WCHAT_DOMAIN, KEY_A + "/DB/MM.sqlite", std::string(40, '0'),
                 testsupport::databaseBytes("CREATE TABLE Chat_2 (Message TEXT)"));
    const auto wchat = reader();
    ASSERT_EQ(1u, wchat->list_wchat_accounts().count(KEY_A));
    EXPECT_EQ(builder.storedPath(mm), wchat->get_wchat_account_ptr(KEY_A)->mm_path);
}

TEST_F(WchatScanTest, DiscoveryFromTwoThreadsAtOnceMakesOneSetOfAccounts)
{
    backup();
    for (int round = 0; round < 10; ++round) {
        const auto wchat = reader();
        std::atomic<size_t> listed{0};
        std::atomic<int> steps{0};
        std::thread ui([&] { listed = wchat->list_wchat_accounts().size(); });
        std::thread scan([&] { steps = wchat->step_count(); });
        ui.join();
        scan.join();
        EXPECT_EQ(2u, listed);
        EXPECT_EQ(4, steps);
        EXPECT_EQ(2u, wchat->accounts.size());
    }
}

TEST_F(WchatScanTest, AScanRunsSwForEachAccountAndBuildsTheLists)
{
    backup();
    const auto before = testsupport::folderSnapshot(builder.folder());
    const auto wchat = reader();
    wchat->seek("");

    for (int i = 0; i < 2; ++i) {
        const std::string key = i == 0 ? KEY_A : KEY_B;
        SCOPED_TRACE(key);
        const double start = START + i * WIDTH;
        const auto reports = accountReports(key);
        ASSERT_GE(reports.size(), 4u);
        EXPECT_EQ((Report{OP_WCHAT, TYPE_STARTED, start, "", key}), reports.front());
        EXPECT_EQ((Report{OP_WCHAT, TYPE_FINISHED, start + WIDTH, "", key}), reports.back());
        const Report progress{OP_WCHAT, TYPE_PROGRESS, start + 0.375 * WIDTH, "", key};
        const auto at = std::find(reports.begin(), reports.end(), progress);
        ASSERT_NE(reports.end(), at);
        EXPECT_EQ((Report{OP_WCHAT_PROGRESS, TYPE_PROGRESS, 37.5, "", key}), *std::next(at));
        for (const Report &report : reports)
            EXPECT_NE(TYPE_ERROR, report.type) << report;
        // sw still runs a while after writing 100; the poller has stopped.
        const Report done{OP_WCHAT_PROGRESS, TYPE_PROGRESS, 100, "", key};
        EXPECT_EQ(1, std::count(reports.begin(), reports.end(), done));
    }

    const auto calls = swCalls();
    ASSERT_EQ(2u, calls.size());
    const std::string threads = std::to_string(app_wchat::carve_threads(std::thread::hardware_concurrency()));
    for (const auto &call : calls) {
        ASSERT_EQ(9u, call.size());
        EXPECT_EQ(temp, call[0]);
        EXPECT_EQ((std::vector<std::string>{"-t", threads, "-d", call[4], "-o", call[4], "-f", "target.sqlite"}),
                  std::vector<std::string>(call.begin() + 1, call.end()));
        EXPECT_EQ(temp, std::filesystem::path(call[4]).parent_path().string());
        // The UTC time, then a suffix of its own.
        EXPECT_TRUE(std::regex_match(std::filesystem::path(call[4]).filename().string(),
                                     std::regex("[0-9]{14}-[A-Za-z0-9]{6}")))
            << call[4];
        // Once sw has returned only its result is kept.
        EXPECT_EQ(std::vector<std::string>{"target.sqlite.db"}, folderNames(call[4]));
    }
    EXPECT_EQ("MM.sqlite\nWCDB_Contact.sqlite\n", inputsOf(calls[0]));
    EXPECT_NE(calls[0][4], calls[1][4]);
    EXPECT_EQ(calls[0][4] + "/target.sqlite.db", wchat->get_wchat_db_path(KEY_A));

    const auto friends = list(*wchat, KEY_A, &commom::details::wchat_account::list_friends);
    ASSERT_EQ(3u, friends.size());
    EXPECT_EQ(1, friends[0].id);
    EXPECT_EQ("12(3)", friends[0].count);
    EXPECT_EQ("2020-09-13 20:26:40", friends[0].time);
    EXPECT_EQ("朋友二", friends[1].name);
    EXPECT_EQ("6(1)", friends[1].count);
    EXPECT_EQ(-1, friends[2].id);
    // The unknown contact's 4 live messages and the 2 lost ones.
    EXPECT_EQ("6(2)", friends[2].count);
    const auto rooms = list(*wchat, KEY_A, &commom::details::wchat_account::list_chatrooms);
    ASSERT_EQ(1u, rooms.size());
    EXPECT_EQ("9(1)", rooms[0].count);
    const auto ghs = list(*wchat, KEY_A, &commom::details::wchat_account::list_ghs);
    ASSERT_EQ(1u, ghs.size());
    EXPECT_EQ("新闻", ghs[0].name);
    EXPECT_TRUE(list(*wchat, KEY_A, &commom::details::wchat_account::list_unknowns).empty());
    EXPECT_EQ("cached &lt;hi&gt;", wchat->get_wchat_account_ptr(KEY_A)->sessions.at("wxid_a2").content);
    const auto others = list(*wchat, KEY_B, &commom::details::wchat_account::list_friends);
    ASSERT_EQ(1u, others.size());
    EXPECT_EQ("B1", others[0].name);

    // The folders that make no account are reported by the file that fails
    // them, under their keys; the folder of zeros is no account.
    const std::pair<char, const char *> unreadable[] = {
        {'c', "mmsetting.archive is not exist"}, {'d', "mmsetting.archive read fail"}, {'e', "MM.sqlite is not exist"}};
    for (const auto &account : unreadable) {
        const std::string key = testsupport::wchatAccountKey(account.first);
        EXPECT_EQ((std::vector<Report>{{OP_WCHAT, TYPE_ERROR, 0, account.second, key}}), accountReports(key));
    }
    EXPECT_TRUE(accountReports(testsupport::wchatAccountKey('0')).empty());

    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));

    // A run whose sw has returned is not repeated; the file listings are.
    const size_t reportsBefore = accountReports(KEY_A).size();
    wchat->seek(KEY_A);
    EXPECT_EQ(reportsBefore, accountReports(KEY_A).size());
    EXPECT_EQ(2u, swCalls().size());

    // The work folders go with the accounts.
    wchat->accounts.clear();
    EXPECT_TRUE(folderNames(temp).empty());
}

TEST_F(WchatScanTest, TheListsCanBeCopiedWhileTheRunBuildsThem)
{
    backup();
    const auto wchat = reader();
    wchat->list_wchat_accounts();
    const auto account = wchat->get_wchat_account_ptr(KEY_A);
    ASSERT_NE(nullptr, account);
    // The user-interface thread fills the chat page while the scan thread
    // builds the lists: each copy is whole, empty before and full after.
    std::atomic<bool> done{false};
    std::set<size_t> sizes;
    std::thread copier([&] {
        std::vector<WchatDataItem> rows;
        while (!done) {
            account->list_friends(rows);
            sizes.insert(rows.size());
            account->list_chatrooms(rows);
            account->list_ghs(rows);
            account->list_unknowns(rows);
            account->list_unknown_contacts();
            account->list_lost_msgs();
        }
    });
    wchat->seek(KEY_A);
    done = true;
    copier.join();
    for (size_t size : sizes)
        EXPECT_TRUE(size == 0 || size == 3) << size;
    EXPECT_FALSE(sizes.empty());
    EXPECT_EQ(3u, list(*wchat, KEY_A, &commom::details::wchat_account::list_friends).size());
    EXPECT_EQ(1u, account->list_unknown_contacts().size());
    EXPECT_EQ(2u, account->list_lost_msgs().size());
}

TEST_F(WchatScanTest, OverlappingRunsOfOneAccountGetFoldersOfTheirOwn)
{
    backup().file(WCHAT_DOMAIN, KEY_A + "/DB/MM.sqlite-wal", "log");
    const auto first = reader();
    const auto second = reader();
    std::thread other([&] { first->seek(KEY_A); });
    second->seek(KEY_A);
    other.join();

    const auto calls = swCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_NE(calls[0][4], calls[1][4]);
    const auto reports = accountReports(KEY_A);
    for (const Report &report : reports)
        EXPECT_NE(TYPE_ERROR, report.type) << report;
    EXPECT_EQ(2, std::count(reports.begin(), reports.end(), Report{OP_WCHAT, TYPE_FINISHED, START + WIDTH, "", KEY_A}));
    // The log beside the backup's MM.sqlite is copied beside its copy.
    for (const auto &call : calls)
        EXPECT_EQ("MM.sqlite\nMM.sqlite-wal\nWCDB_Contact.sqlite\n", inputsOf(call));
}

TEST_F(WchatScanTest, AFailedRunSendsStartedThenOneErrorAndLeavesTheListsEmpty)
{
    backup();
    struct Case {
        const char *mode;
        std::function<void()> arrange;
        std::string text;
        bool swReturned;
    };
    const Case cases[] = {
        {"crash", nullptr, "sw.exe process crashes", true},
        {"ok", [this] { channel->set_bin_path(dir.file("nothing")); },
         "sw.exe process cannot be started", true},
        {"nodb", nullptr, "sw.exe did not write target.sqlite.db", true},
        {"unreadable", nullptr, "sw.exe failed: cannot read MM.sqlite: file is not a database", true},
        {"exit3", nullptr, "sw.exe failed: exit code 3", true},
        {"ok", [this] { channel->set_temp_dir(""); }, "temp dir is empty", false},
        // Last: the account is no longer found once its main database is gone.
        {"ok",
         [this] { std::filesystem::remove(builder.storedPath(builder.entries()[0])); },
         "MM.sqlite is not exist", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto wchat = reader();
        wchat->list_wchat_accounts();
        setMode(c.mode);
        if (c.arrange)
            c.arrange();
        const size_t first = recorder.reports().size();
        wchat->seek(KEY_A);

        const auto reports = accountReports(KEY_A, first);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ((Report{OP_WCHAT, TYPE_STARTED, START, "", KEY_A}), reports.front());
        EXPECT_EQ((Report{OP_WCHAT, TYPE_ERROR, 0, c.text, KEY_A}), reports.back());
        for (const Report &report : reports)
            EXPECT_NE(TYPE_FINISHED, report.type);
        const auto account = wchat->get_wchat_account_ptr(KEY_A);
        EXPECT_EQ(c.swReturned, account->seek_done);
        EXPECT_EQ("", account->get_target_db_path());
        EXPECT_TRUE(list(*wchat, KEY_A, &commom::details::wchat_account::list_friends).empty());
        EXPECT_TRUE(folderNames(temp).empty()) << "a failed run leaves no work folder";
        channel->set_temp_dir(temp);
        channel->set_bin_path(FAKE_SW_FOLDER);
    }
}

TEST_F(WchatScanTest, TheProgressFileIsReadAsSwLeavesIt)
{
    backup();
    struct Case {
        const char *mode;
        std::vector<double> progress; // what OP_WCHAT_PROGRESS reports, in order
    };
    const Case cases[] = {
        {"garbage", {0}},
        {"empty", {}},
        {"stall", {0, 37.5}},
        {"exit3", {0, 37.5, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const auto wchat = reader();
        setMode(c.mode);
        const size_t first = recorder.reports().size();
        wchat->seek(KEY_A);
        const auto reports = accountReports(KEY_A, first);
        std::vector<double> progress;
        for (const Report &report : reports)
            if (report.operation == OP_WCHAT_PROGRESS && (progress.empty() || progress.back() != report.progress))
                progress.push_back(report.progress);
        EXPECT_EQ(c.progress, progress);
        // A result database makes a finished account when sw says it is done.
        if (c.mode == std::string("exit3")) {
            EXPECT_EQ(TYPE_ERROR, reports.back().type);
            continue;
        }
        EXPECT_EQ((Report{OP_WCHAT, TYPE_FINISHED, START + WIDTH, "", KEY_A}), reports.back());
        EXPECT_FALSE(list(*wchat, KEY_A, &commom::details::wchat_account::list_friends).empty());
    }
}

TEST_F(WchatScanTest, AWholeScanOfTheBackupRecoversBothAccountsForTheAccessors)
{
    backup();
    const auto b = std::make_shared<commom::details::backup>(builder.folder());
    std::map<std::string, wchat_account_info> accounts;
    b->list_wchat_info(accounts);
    ASSERT_EQ(2u, accounts.size());
    ASSERT_TRUE(b->seek(commom::details::APP_ALL, ""));
    ASSERT_TRUE(recorder.waitForScanFinished());
    ASSERT_TRUE(testsupport::waitForEnd(b->scan_finished(), std::chrono::minutes(1)));

    for (const std::string &key : {KEY_A, KEY_B}) {
        const auto reports = accountReports(key);
        ASSERT_FALSE(reports.empty()) << key;
        EXPECT_EQ(TYPE_STARTED, reports.front().type) << key;
        EXPECT_EQ(TYPE_FINISHED, reports.back().type) << key;
    }
    std::vector<WchatDataItem> rows;
    b->wchat_list_all_friends(KEY_A, rows);
    EXPECT_EQ(3u, rows.size());
    b->wchat_list_all_chatrooms(KEY_A, rows);
    EXPECT_EQ(1u, rows.size());
    b->wchat_list_all_ghs(KEY_A, rows);
    EXPECT_EQ(1u, rows.size());
    b->wchat_list_all_friends(KEY_B, rows);
    EXPECT_EQ(1u, rows.size());
    EXPECT_EQ(swCalls()[1][4] + "/target.sqlite.db", b->get_wchat_db_path(KEY_B));
}

} // namespace
