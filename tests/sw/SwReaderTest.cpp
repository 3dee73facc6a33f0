// The WeChat reader scanning a backup with the real sw in the folder of the
// external programs: from the account's databases to its contact lists and
// chats.
#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "WeChatBackup.h"
#include "WeChatFixture.h"
#include "app_wchat.h"
#include "backup_manage.h"
#include "data_filter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using commom::details::app_wchat;
using commom::details::backup_manage;

namespace {

const size_t PAGE_SIZE = 4096;

// The list row of the name; a row with id 0 when there is none.
WchatDataItem rowNamed(const std::vector<WchatDataItem> &rows, const QString &name)
{
    for (const WchatDataItem &row : rows)
        if (row.name == name)
            return row;
    return WchatDataItem();
}

QString countText(size_t all, size_t recovered)
{
    return QString::number(all) + (recovered ? "(" + QString::number(recovered) + ")" : QString());
}

// Scans a backup in dir holding the account whose databases lie in
// databases, as the account key, with the real sw; the reports it sent.
std::vector<testsupport::Report> scan(const testsupport::TempDir &dir, const std::string &databases,
                                      const std::string &key, std::shared_ptr<app_wchat> &wchat)
{
    testsupport::BackupBuilder builder(dir.file("backup"));
    swtest::addWeChatAccount(builder, key, databases, {"wxid_owner", "Owner", "", "", ""});
    builder.info("iPhone", "SERIAL", 600000000).writeManifestDb();

    auto catalogue = commom::utils::singleton<backup_manage>::instance_ptr();
    testsupport::ReportRecorder recorder;
    std::filesystem::create_directories(dir.file("temp"));
    catalogue->channel().set_temp_dir(dir.file("temp"));
    catalogue->set_bin_path(SW_FOLDER);
    catalogue->channel().set_notify_callback(recorder.callback());
    wchat = std::make_shared<app_wchat>(builder.folder());
    auto files = testsupport::fileMapOf(builder);
    wchat->swap_file_map(files);
    wchat->progress_start = 0;
    wchat->progress_width = 100;
    wchat->seek("");
    catalogue->channel().set_notify_callback(nullptr);
    catalogue->channel().set_temp_dir("");
    catalogue->set_bin_path("");
    return recorder.reports();
}

// The root page of a table of a database; 0 when there is none.
size_t rootPageOf(const std::string &database, const std::string &table)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name=?", -1, &query, nullptr);
    sqlite3_bind_text(query, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    const size_t page = sqlite3_step(query) == SQLITE_ROW ? size_t(sqlite3_column_int64(query, 0)) : 0;
    sqlite3_finalize(query);
    sqlite3_close(db);
    return page;
}

// The account's own reports of a scan whose MM.sqlite the edit damaged
// (given its bytes and the root page of the friend's chat table).
std::vector<testsupport::Report> accountReportsOfDamaged(const std::function<void(std::string &, size_t)> &damage,
                                                         const std::string &key)
{
    testsupport::TempDir dir;
    testsupport::TempDir databases;
    swtest::WeChatAccountFixture account(databases.path());
    const std::string mm = databases.file("MM.sqlite");
    const size_t friendRoot = rootPageOf(mm, swtest::chatTableOf(swtest::WeChatAccountFixture::FRIEND));
    std::string bytes = testsupport::readFile(mm);
    damage(bytes, friendRoot);
    testsupport::writeFile(mm, bytes);
    std::shared_ptr<app_wchat> wchat;
    std::vector<testsupport::Report> reports;
    for (const testsupport::Report &report : scan(dir, databases.path(), key, wchat))
        if (report.operation == commom::details::OP_WCHAT)
            reports.push_back(report);
    return reports;
}

} // namespace

TEST(SwWithReader, AnUnreadableMessageDatabaseEndsTheAccountWithTheReason)
{
    struct Damage {
        std::function<void(std::string &, size_t)> edit;
        std::string reason;
    };
    const Damage damages[] = {
        {[](std::string &b, size_t) { b = testsupport::patternText(50000, 3); }, "file is not a database"},
        // The schema reads, none of the chat tables does.
        {[](std::string &b, size_t) { b.replace(PAGE_SIZE, b.size() - PAGE_SIZE, b.size() - PAGE_SIZE, '\xFF'); },
         "database disk image is malformed (every chat table)"},
    };
    const std::string key = testsupport::wchatAccountKey('a');
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.reason);
        const auto reports = accountReportsOfDamaged(damage.edit, key);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ((testsupport::Report{commom::details::OP_WCHAT, commom::details::TYPE_ERROR, 0,
                                       "sw.exe failed: cannot read MM.sqlite: " + damage.reason, key}),
                  reports.back());
        EXPECT_EQ(1, std::count_if(reports.begin(), reports.end(), [](const testsupport::Report &report) {
                      return report.type == commom::details::TYPE_ERROR ||
                             report.type == commom::details::TYPE_FINISHED;
                  }));
    }
}

TEST(SwWithReader, ChatTablesThatCannotBeReadAreTheFinishedAccountsStepMessage)
{
    const std::string key = testsupport::wchatAccountKey('a');
    // The friend's chat table lost its root page; the others read.
    const auto reports = accountReportsOfDamaged(
        [](std::string &b, size_t root) { b.replace((root - 1) * PAGE_SIZE, PAGE_SIZE, PAGE_SIZE, '\xFF'); }, key);
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(commom::details::TYPE_FINISHED, reports.back().type);
    EXPECT_EQ((testsupport::Report{commom::details::OP_WCHAT, commom::details::TYPE_MESSAGE, 0,
                                   "1 of 4 chat tables of MM.sqlite could not be read: database disk image is malformed; "
                                   "damaged tables of MM.sqlite: " +
                                       swtest::chatTableOf(swtest::WeChatAccountFixture::FRIEND) +
                                       " (40 rows its read missed added)",
                                   key}),
              reports[reports.size() - 2]);
}

TEST(SwWithReader, AScanRunsSwAndListsTheLiveAndRecoveredChats)
{
    testsupport::TempDir dir;
    testsupport::TempDir databases;
    swtest::WeChatAccountFixture account(databases.path());
    const std::string key = testsupport::wchatAccountKey('a');
    std::shared_ptr<app_wchat> wchat;
    const auto reports = scan(dir, databases.path(), key, wchat);
    for (const testsupport::Report &report : reports)
        EXPECT_NE(commom::details::TYPE_ERROR, report.type) << report;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(commom::details::TYPE_FINISHED, reports.back().type);

    auto a = wchat->get_wchat_account_ptr(key);
    ASSERT_NE(nullptr, a);
    std::vector<WchatDataItem> friends, rooms, official;
    a->list_friends(friends);
    a->list_chatrooms(rooms);
    a->list_ghs(official);

    const swtest::FixtureChat &alice = account.chats[0];
    const WchatDataItem aliceRow = rowNamed(friends, QString::fromUtf8("李雷"));
    EXPECT_EQ(countText(alice.live.size() + alice.deleted.size(), alice.deleted.size()), aliceRow.count);
    EXPECT_TRUE(aliceRow.hasDeleted);
    const swtest::FixtureChat &room = account.chats[1];
    EXPECT_EQ(countText(room.live.size() + room.deleted.size(), room.deleted.size()),
              rowNamed(rooms, QString::fromUtf8("周末群")).count);
    EXPECT_EQ("0", rowNamed(official, QString::fromUtf8("每日新闻")).count);
    // The chat of a user name found nowhere and the dropped chat's lost
    // messages make up the unknown contact's row.
    const WchatDataItem unknown = rowNamed(friends, QString::fromUtf8("未知联系人"));
    EXPECT_EQ(-1, unknown.id);
    EXPECT_GT(unknown.msgCount, static_cast<int>(account.chats[3].live.size()));

    std::vector<wc_msg_detail> all, live;
    data_filter::get_wchat_friend_records(a->get_target_db_path(), aliceRow.id, all, false);
    data_filter::get_wchat_friend_records(a->get_target_db_path(), aliceRow.id, live, true);
    EXPECT_EQ(alice.live.size() + alice.deleted.size(), all.size());
    EXPECT_EQ(alice.live.size(), live.size());
}
