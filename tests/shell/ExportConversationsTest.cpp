// The conversation exports on a scanned fixture backup: one page per exported
// conversation, as the backup's page writer writes it, under a name that
// stays inside the category folder.
#include <QCryptographicHash>
#include <QDir>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "ExportConversations.h"
#include "QtPrinters.h"
#include "ReaderFixtures.h"
#include "ReportRecorder.h"
#include "SqliteFixture.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "WholeScanFixture.h"
#include "app_wchat.h"
#include "backup.h"
#include "backup_manage.h"
#include "wchat_account.h"

namespace {

using commom::details::APP_ALL;
using commom::details::backup;
using commom::details::backup_manage;
using testsupport::readFile;
using testsupport::TempDir;

QStringList entriesOf(const std::string &folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ConversationExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        backupDir = new TempDir;
        testsupport::BackupBuilder builder = testsupport::wholeBackup(backupDir->file("backup"));
        builder.writeManifestDb();
        auto catalogue = commom::utils::singleton<backup_manage>::instance_ptr();
        const auto earlier = catalogue->channel().notify_callback();
        testsupport::ReportRecorder recorder;
        catalogue->channel().set_notify_callback(recorder.callback());
        scanned = new std::shared_ptr<backup>(std::make_shared<backup>(builder.folder()));
        ASSERT_TRUE((*scanned)->seek(APP_ALL, ""));
        ASSERT_TRUE(recorder.waitForScanFinished());
        catalogue->channel().set_notify_callback(earlier);
    }
    static void TearDownTestSuite()
    {
        delete scanned;
        delete backupDir;
    }

    std::vector<TextmsgDataItem> conversations() const
    {
        std::vector<TextmsgDataItem> items;
        (*scanned)->list_all_message_items(items);
        return items;
    }

    // The page the backup writes for a conversation, for comparison.
    std::string pageOf(int handle) const
    {
        const std::string path = dir.file("reference.html");
        (*scanned)->message_get_record_html(handle, path, false);
        return readFile(path);
    }

    static TempDir *backupDir;
    static std::shared_ptr<backup> *scanned;
    TempDir dir;
    const std::string folder = dir.file("短信");
};

TempDir *ConversationExport::backupDir = nullptr;
std::shared_ptr<backup> *ConversationExport::scanned = nullptr;

TEST_F(ConversationExport, AllConversationsGiveOnePageEachAsTheBackupWritesIt)
{
    const std::vector<TextmsgDataItem> items = conversations();
    ASSERT_EQ(items.size(), 6u);
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    ExportOutcome outcome;
    exportMessageConversations(QString::fromStdString(folder), items, true, *scanned, outcome);
    EXPECT_EQ(outcome.written, 6);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(entriesOf(folder).size(), 6);
    for (const TextmsgDataItem &item : items) {
        const std::string page = readFile(folder + "/" + item.name.toStdString() + ".html");
        EXPECT_EQ(page, pageOf(item.handleId)) << item.name.toStdString();
        EXPECT_NE(page.find("class=\"cxt"), std::string::npos) << "the messages are on the page";
    }
}

TEST_F(ConversationExport, NamesThatLeaveTheFolderOrRepeatStayInsideAndApart)
{
    std::vector<TextmsgDataItem> items = conversations();
    ASSERT_GE(items.size(), 4u);
    items[0].name = "../../escaped";
    items[1].name = "同名";
    items[2].name = "同名";
    for (int i = 0; i < 3; ++i)
        items[i].checkState = 2;
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    ExportOutcome outcome;
    exportMessageConversations(QString::fromStdString(folder), items, false, *scanned, outcome);
    EXPECT_EQ(outcome.written, 3);
    EXPECT_EQ(entriesOf(folder), QStringList({".._.._escaped.html", "同名(2).html", "同名.html"}));
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"短信"}));
    EXPECT_EQ(readFile(folder + "/同名.html"), pageOf(items[1].handleId));
    EXPECT_EQ(readFile(folder + "/同名(2).html"), pageOf(items[2].handleId));
}

TEST_F(ConversationExport, PagesThatCannotBeWrittenAreFailures)
{
    const std::vector<TextmsgDataItem> items = conversations();
    ExportOutcome gone;
    exportMessageConversations(QString::fromStdString(dir.path()), items, true, nullptr, gone);
    EXPECT_EQ(gone.failed, 6) << "the backup is no longer registered";
    EXPECT_TRUE(gone.nothingWritten());
    ExportOutcome unwritable;
    exportMessageConversations(QString::fromStdString(folder), items, true, *scanned, unwritable);
    EXPECT_EQ(unwritable.failed, 6) << "the category folder is missing";
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

TEST(WeixinPages, OnlyTheExactCountTextZeroMarksAContactWithoutMessages)
{
    std::vector<WchatDataItem> rows;
    for (const char *count : {"0", "0(2)", "12", " 0", "00"}) {
        WchatDataItem row;
        row.id = static_cast<int>(rows.size());
        row.count = count;
        row.checkState = row.id == 1 ? 2 : 0;
        rows.push_back(row);
    }
    std::vector<long long> all;
    for (const ConversationPage &page : weixinPages(rows, true))
        all.push_back(page.id);
    EXPECT_EQ(all, (std::vector<long long>{1, 2, 3, 4}));
    const std::vector<ConversationPage> ticked = weixinPages(rows, false);
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0].id, 1);
}

// A WeChat account whose friend 1 sent a text and a picture that lies in the
// backup; the friend 2 has no messages.
TEST(WeixinExport, PagesCopyTheirPicturesIntoTheMediaFolderBesideThem)
{
    using namespace testsupport;
    TempDir dir;
    const std::string key = wchatAccountKey('a');
    const std::string digest =
        QCryptographicHash::hash("wxid_friend", QCryptographicHash::Md5).toHex().toStdString();
    BackupBuilder builder(dir.file("backup"));
    builder.file(WCHAT_DOMAIN, key + "/Img/" + digest + "/7.pic_thum", "picture bytes");
    const std::string pictureId = builder.entries()[0].fileID;
    {
        SqliteFixture result(dir.file("result.db"), 4096);
        result.exec(WCHAT_RESULT_SCHEMA);
        addWchatFriend(result, {SqlValue::of(1LL), SqlValue::text("wxid_friend"), SqlValue::text("朋友"),
                                SqlValue::of(2LL), SqlValue::of(0LL), SqlValue::of(1600000000LL), SqlValue::null(),
                                SqlValue::null()});
        addWchatMessage(result, {1, 1, 1600000000, 1, "hello <there>", 1, 1, "", 6});
        addWchatMessage(result, {1, 2, 1600000100, 1, "", 3, 1, "", 7});
        result.close();
    }
    auto reader = std::make_shared<commom::details::app_wchat>(builder.folder());
    auto files = fileMapOf(builder);
    reader->swap_file_map(files);
    auto account = std::make_shared<commom::details::wchat_account>(
        "", "", "", wchat_account_info{"wxid_owner", "我", "", "", ""}, key, "",
        std::map<std::string, std::string>());
    account->target_db_path = dir.file("result.db");
    wc_friend_detail contact;
    contact.rcFriendId = 1;
    contact.usrName = "wxid_friend";
    account->friend_details[1] = contact;
    reader->accounts[key] = account;
    auto source = std::make_shared<backup>(builder.folder());
    source->apps.push_back(reader);

    std::vector<WchatDataItem> rows(2);
    rows[0].id = 1;
    rows[0].name = "朋友";
    rows[0].count = "2";
    rows[1].id = 2;
    rows[1].name = "没有消息";
    rows[1].count = "0";
    const std::string folder = dir.file("微信");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    ExportOutcome outcome;
    exportWeixinConversations(QString::fromStdString(folder), rows, true, source, key, outcome);
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(entriesOf(folder), QStringList({"files", "朋友.html"}));
    EXPECT_EQ(readFile(folder + "/files/" + pictureId), "picture bytes");
    const std::string page = readFile(folder + "/朋友.html");
    EXPECT_NE(page.find("files/" + pictureId), std::string::npos) << page;
    EXPECT_NE(page.find("hello &lt;there&gt;"), std::string::npos) << page;
}

} // namespace
