#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "EventHandler.h"
#include "GlobalManager.h"
#include "ListItemEx.h"
#include "MsgDialogAnswer.h"
#include "PageDetailDBWidget.h"
#include "PhoneCommunication.h"
#include "SmsFixture.h"
#include "QtWaitUntil.h"
#include "TavrinWindow.h"
#include "backup.h"
#include "backup_manage.h"

namespace {

using commom::details::backup_manage;
using commom::utils::singleton;

// The sample's scan runs sw on its WeChat account.
const std::chrono::minutes SCAN_LIMIT(1);

int makeSample(const QString &searchFolder)
{
    QProcess maker;
    maker.start(QCoreApplication::applicationDirPath() + "/make_sample_backup", {searchFolder});
    return maker.waitForFinished(30000) ? maker.exitCode() : -1;
}

// Whether a text holds a run of Latin letters as long as no word is.
bool holdsLetterFiller(const std::string &text)
{
    const size_t fillerRun = 64;
    size_t run = 0;
    for (char c : text) {
        run = std::isalpha(static_cast<unsigned char>(c)) ? run + 1 : 0;
        if (run >= fillerRun)
            return true;
    }
    return false;
}

QStringList everything(const QString &folder)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        found << it.next();
    found.sort();
    return found;
}

TEST(SampleBackup, IsMadeIntoAnEmptySearchFolderAndListedByTheCatalogue)
{
    QTemporaryDir searchFolder;
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    commom::details::backup_manage catalogue;
    catalogue.init({searchFolder.path().toStdString()}, QDir::tempPath().toStdString());
    const auto listed = catalogue.list_all_backup_details();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.begin()->first, searchFolder.filePath("loomfix-sample").toStdString());
    EXPECT_EQ(listed.begin()->second->device_name, "Loomfix 样例 iPhone");

    // A second run finds the sample and changes nothing.
    const QStringList before = everything(searchFolder.path());
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    EXPECT_EQ(everything(searchFolder.path()), before);
}

TEST(SampleBackup, NeverWritesBesideAUsersBackup)
{
    QTemporaryDir searchFolder;
    QDir(searchFolder.path()).mkpath("00008030-users-own");
    QFile info(searchFolder.filePath("00008030-users-own/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<plist/>");
    info.close();
    const QStringList before = everything(searchFolder.path());
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    EXPECT_EQ(everything(searchFolder.path()), before);
}

// What a newcomer meets: the scan of the sample enables every category of
// the result page, the chat ones included.
TEST(SampleBackup, AScanOfItFindsEveryCategory)
{
    QTemporaryDir searchFolder;
    ASSERT_EQ(makeSample(searchFolder.path()), 0);
    const std::string sample = searchFolder.filePath("loomfix-sample").toStdString();
    TavrinWindow window;
    window.show();
    singleton<backup_manage>::instance_ptr()->channel().set_exiting(false);
    PhoneCommunication *controller = PhoneCommunication::Instance();
    controller->Init();
    bool finished = false;
    QObject watcher;
    QObject::connect(controller, &PhoneCommunication::despatch_callback_signal, &watcher,
                     [&finished](int operation, int type, double, std::string, std::string) {
                         finished |= operation == commom::details::OP_SCAN && type == commom::details::TYPE_FINISHED;
                     });
    controller->scan_target_backup(sample);
    ASSERT_TRUE(testsupport::waitUntilProcessingEvents([&finished] { return finished; }, SCAN_LIMIT));

    PageDetailDBWidget *page = GlobalManager::Instance()->getDetailDB();
    const DBHolder &store = *GlobalManager::Instance()->getDBHolder();
    for (int c = 0; c < RESULT_CATEGORY_COUNT; ++c) {
        const CategoryInfo &category = categoryInfo(ResultCategory(c));
        EXPECT_TRUE(page->categoryRow(category.row)->isEnabled()) << category.name;
        EXPECT_GT(category.count(store), 0u) << category.name;
    }
    // Both WeChat choosers list the account, its analysis done on the first.
    ASSERT_EQ(page->weixinAccounts()->accountCount(), int(store.weixinAccounts.size()));
    EXPECT_EQ(page->weixinAttachAccounts()->accountCount(), int(store.weixinAccounts.size()));
    EXPECT_EQ(page->weixinAccounts()->statusBar(1)->value(), AccountChooserPage::DONE);
    // sw brought back deleted WeChat messages, and the voice message is an attachment.
    const auto scanned = singleton<backup_manage>::instance_ptr()->get(sample);
    ASSERT_NE(scanned, nullptr);
    ASSERT_FALSE(store.weixinAccounts.empty());
    const std::string account = store.weixinAccounts.begin()->first;
    std::vector<WchatDataItem> friends;
    scanned->wchat_list_all_friends(account, friends);
    EXPECT_TRUE(std::any_of(friends.begin(), friends.end(), [](const WchatDataItem &f) { return f.hasDeleted; }));
    std::map<std::string, std::string> attachments;
    scanned->wchat_list_attachments(account, attachments);
    EXPECT_EQ(attachments.size(), 1u);
    // Its WeChat messages, the long ones that spill past a database page
    // included, read as a friend's Chinese, not as filler letters.
    sqlite3 *opened = nullptr;
    sqlite3_open_v2(scanned->get_wchat_db_path(account).c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3 *)> result(opened, sqlite3_close);
    const std::vector<std::string> messages =
        testsupport::queryRows(result.get(), "SELECT message FROM WC_Chat UNION ALL SELECT message FROM WC_LostFriendChat");
    const size_t pageSize = 4096;
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &m) { return m.size() > pageSize; }));
    EXPECT_FALSE(std::any_of(messages.begin(), messages.end(), holdsLetterFiller));

    MsgDialogAnswer answer(MsgDialogAnswer::OK);
    GlobalManager::Instance()->getEventHandler()->retMainUI();
}

} // namespace
