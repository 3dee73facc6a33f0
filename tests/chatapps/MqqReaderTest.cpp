#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "MqqFixtures.h"
#include "ReaderFixtures.h"
#include "SqliteFixture.h"
#include "WalFixture.h"
#include "app_mqq.h"
#include "data_filter.h"
#include "despatch.h"

namespace {

using commom::details::app_mqq;
using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::MQQ_DOMAIN;
using testsupport::readFile;
using testsupport::Report;
using Storage = BackupBuilder::Storage;

std::string qqDbBytes(const testsupport::TempDir &dir, const std::string &rows)
{
    const std::string path = dir.file("made.db");
    std::remove(path.c_str());
    testsupport::writeQqDb(path, rows);
    return readFile(path);
}

std::string ftsDbBytes(const testsupport::TempDir &dir)
{
    const std::string path = dir.file("made-fts.db");
    std::remove(path.c_str());
    testsupport::writeFtsDb(path, testsupport::deletedMessage("c2cMsg", 1, "1", 1, 0, 1, "", "x", "40004"));
    return readFile(path);
}

using MqqReader = testsupport::MqqTest;

TEST_F(MqqReader, FindsPicturesAndAccountsWithTheirIndexes)
{
    const std::string qq = qqDbBytes(dir, "");
    BackupBuilder builder(dir.file("backup"));
    builder.file(MQQ_DOMAIN, "Documents/a.jpg", "p")
        .file(MQQ_DOMAIN, "Documents/b.JPEG", "p", Storage::TwoLevel)
        .file(MQQ_DOMAIN, "Documents/c.Png", "p")
        .file(MQQ_DOMAIN, "Documents/d.bmp", "p")
        .file(MQQ_DOMAIN, "Documents/e.jpeg.tmp", "p")
        .file(MQQ_DOMAIN, "Documents/f.gif", "p", Storage::Missing)
        .file(MQQ_DOMAIN, "Documents/contents/111/QQ.db", qq)
        .file(MQQ_DOMAIN, "Documents/contents/111/FTSMSG.db", ftsDbBytes(dir))
        .file(MQQ_DOMAIN, "Documents/contents/222/QQ.db", qq, Storage::TwoLevel)
        .file(MQQ_DOMAIN, "Documents/contents/123/QQ.db", qq)
        .file(MQQ_DOMAIN, "Documents/contents/1234/FTSMSG.db", ftsDbBytes(dir))
        .file(MQQ_DOMAIN, "Documents/contents/333/QQ.db", qq, Storage::Missing)
        // A number that is no number would become a folder of the cache.
        .file(MQQ_DOMAIN, "Documents/contents/../x/QQ.db", qq);
    const auto before = testsupport::folderSnapshot(builder.folder());
    app_mqq reader = testsupport::readerOf<app_mqq>(builder);
    reader.seek("");

    std::map<std::string, std::string> photos;
    for (size_t i = 0; i < 3; ++i)
        photos[builder.entries()[i].relativePath] = builder.storedPath(builder.entries()[i]);
    EXPECT_EQ(reader.photos, photos);

    const auto accounts = reader.list_mqq_accounts();
    ASSERT_EQ(accounts.size(), 3u);
    for (const auto &account : accounts)
        EXPECT_EQ(account.first, account.second.uin);
    EXPECT_EQ(reader.get_mqq_fts_path("111"), builder.storedPath(builder.entries()[7]));
    EXPECT_EQ(reader.get_mqq_db_path("222"), builder.storedPath(builder.entries()[8]));
    EXPECT_EQ(reader.get_mqq_fts_path("222"), "");
    EXPECT_EQ(reader.get_mqq_fts_path("123"), "");
    std::map<long long, mqq_detail> friends;
    reader.get_mqq_account_ptr("111")->list_all_friends(friends);
    EXPECT_EQ(friends.count(40004), 1u);
    EXPECT_EQ(reader.get_mqq_db_path("333"), "");
    EXPECT_EQ(reader.get_mqq_fts_path("999"), "");
    EXPECT_EQ(reader.get_mqq_account_ptr("999"), nullptr);

    EXPECT_EQ(testsupport::folderSnapshot(builder.folder()), before);
}

// Two rows of one account's QQ.db: the account is read from the row whose
// database opens, whichever comes first in fileID order.
TEST_F(MqqReader, OfTwoRowsOfOneQqDbTheOneThatOpensIsRead)
{
    const std::string qq = qqDbBytes(dir, "");
    const std::string garbage(4096, 'x');
    const std::string path = "Documents/contents/444/QQ.db";
    for (const bool garbageFirst : {true, false}) {
        SCOPED_TRACE(garbageFirst ? "garbage first" : "garbage last");
        testsupport::TempDir folder;
        BackupBuilder builder(folder.path());
        builder.rawFile(MQQ_DOMAIN, path, std::string(40, '1'), garbageFirst ? garbage : qq)
            .rawFile(MQQ_DOMAIN, path, std::string(40, '2'), garbageFirst ? qq : garbage);
        app_mqq reader = testsupport::readerOf<app_mqq>(builder);
        reader.seek("");
        EXPECT_EQ(builder.storedPath(builder.entries()[garbageFirst ? 1 : 0]), reader.get_mqq_db_path("444"));
    }
}

// The account databases are read in the order of their first rows in fileID
// order, not in the order of their paths: of two databases that name one
// number, the one read last, whose first row comes later, holds the account.
TEST_F(MqqReader, DatabasesAreReadInTheOrderOfTheirFirstRows)
{
    const std::string qq = qqDbBytes(dir, "");
    const std::string upper = "Documents/contents/555/QQ.db";
    const std::string lower = "Documents/contents/555/qq.db";
    BackupBuilder builder(dir.file("backup"));
    builder.rawFile(MQQ_DOMAIN, lower, std::string(40, '1'), qq)
        .rawFile(MQQ_DOMAIN, upper, std::string(40, '2'), qq)
        .rawFile(MQQ_DOMAIN, lower, std::string(40, '3'), qq);
    app_mqq reader = testsupport::readerOf<app_mqq>(builder);
    reader.seek("");
    EXPECT_EQ(builder.storedPath(builder.entries()[1]), reader.get_mqq_db_path("555"));
}

TEST_F(MqqReader, AnEmptyDomainStillReportsBothSteps)
{
    BackupBuilder builder(dir.file("backup"));
    app_mqq reader = testsupport::readerOf<app_mqq>(builder);
    reader.seek("");
    EXPECT_EQ(recorder.reports(), testsupport::readerReports({{OP_MQQ_PHOTO, ""}, {OP_MQQ, ""}}));
    EXPECT_TRUE(reader.photos.empty());
    EXPECT_TRUE(reader.list_mqq_accounts().empty());
}

// The friend's messages shown are SQLite's read of the pair; its count
// takes in its deleted message of the index, which is shown deleted.
void expectFriendRead(app_mqq &reader, const testsupport::LoggedDatabase &database, const std::string &FRIEND)
{
    const std::string messages = "tb_c2cMsg_" + FRIEND;
    const testsupport::PairRead pair(database.path, database.walPath);
    std::vector<std::string> expected = pair.column("SELECT content FROM " + messages);
    std::map<long long, mqq_detail> friends;
    reader.get_mqq_account_ptr("111")->list_all_friends(friends);
    // The friend's count takes in its deleted message of the index.
    EXPECT_EQ(static_cast<int>(expected.size()) + 1, friends[std::stoll(FRIEND)].count);
    EXPECT_EQ(1, friends[std::stoll(FRIEND)].delete_count);
    std::vector<mqq_msg_detail> records;
    data_filter::get_mqq_friend_records(reader.get_mqq_db_path("111"), 111, std::stoll(FRIEND), records,
                                        reader.get_mqq_db_log_path("111"));
    std::vector<std::string> shown;
    for (const mqq_msg_detail &record : records)
        shown.push_back(record.content);
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(expected, shown);
    std::vector<mqq_msg_detail> deleted;
    data_filter::get_mqq_friend_delete_records(reader.get_mqq_fts_path("111"), 111, std::stoll(FRIEND), deleted,
                                               reader.get_mqq_fts_log_path("111"));
    ASSERT_EQ(1u, deleted.size());
    EXPECT_EQ("gone", deleted[0].content);
}

// Every shape of an account's QQ.db with its log, beside an FTSMSG.db whose
// every table lives in its log: the friend's count and messages are
// SQLite's read of the pair, the deleted message of the index is found,
// where SQLite leaves frames of the log unapplied the reader says so, and
// the backup is left as it was.
TEST_F(MqqReader, EachDatabaseIsReadWithItsLogAsSQLiteReadsThePair)
{
    const std::string FRIEND = "10001";
    testsupport::TempDir indexFolder;
    const testsupport::LoggedDatabase index = testsupport::writeLogged(
        indexFolder.path(), "FTSMSG.db",
        testsupport::ftsContent(testsupport::deletedMessage("c2cMsg", 1, FRIEND, 1600000050, 0, 1, "", "gone", FRIEND)),
        testsupport::LogShape::TABLES_ONLY_IN_LOG);
    const std::string folder = "Documents/contents/111/";
    for (testsupport::LogShape shape : testsupport::everyLogShape()) {
        SCOPED_TRACE(testsupport::nameOf(shape));
        testsupport::TempDir work;
        const testsupport::LoggedDatabase database =
            testsupport::writeLogged(work.path(), "QQ.db", testsupport::loggedQqContent(), shape);
        BackupBuilder builder(work.file("backup"));
        builder.file(MQQ_DOMAIN, folder + "QQ.db", readFile(database.path))
            .file(MQQ_DOMAIN, folder + "QQ.db-wal", readFile(database.walPath), Storage::TwoLevel)
            .file(MQQ_DOMAIN, folder + "FTSMSG.db", readFile(index.path))
            .file(MQQ_DOMAIN, folder + "FTSMSG.db-wal", readFile(index.walPath));
        const std::string storedLog = builder.storedPath(builder.entries()[1]);
        const auto before = testsupport::folderSnapshot(builder.folder());
        testsupport::ReportRecorder caseRecorder;
        channel->set_notify_callback(caseRecorder.callback());

        app_mqq reader = testsupport::readerOf<app_mqq>(builder);
        reader.seek("");
        if (shape == testsupport::LogShape::TABLES_IN_IGNORED_LOG) {
            // SQLite reads a file of no table: no message is shown live.
            std::vector<mqq_msg_detail> records;
            data_filter::get_mqq_friend_records(reader.get_mqq_db_path("111"), 111, std::stoll(FRIEND), records,
                                        reader.get_mqq_db_log_path("111"));
            EXPECT_TRUE(records.empty());
        } else {
            expectFriendRead(reader, database, FRIEND);
        }
        const std::vector<Report> reports = caseRecorder.reports();
        const bool said = std::any_of(reports.begin(), reports.end(), [&storedLog](const Report &report) {
            return report.operation == OP_MQQ && report.type == TYPE_MESSAGE && report.key == "111" &&
                   report.msg.find(storedLog) != std::string::npos;
        });
        EXPECT_EQ(testsupport::framesUnapplied(database), said) << testing::PrintToString(reports);
        EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));
        channel->set_notify_callback(recorder.callback());
    }
}

} // namespace
