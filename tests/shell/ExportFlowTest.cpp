// The export actions end to end on a scanned fixture backup: tick, export
// into a folder picked in the folder dialog, the notice from "正在导出数据！"
// to its end text, and the exported pages opened in a web view.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineView>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "QtPrinters.h"
#include "DBPageBeiwanglu.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageMessage.h"
#include "EventHandler.h"
#include "ExportJob.h"
#include "FolderDialogAnswer.h"
#include "GlobalManager.h"
#include "MsgDialog.h"
#include "MqqDbFixtures.h"
#include "MsgDialogAnswer.h"
#include "OptionItem.h"
#include "PageDetailDBWidget.h"
#include "PhoneCommunication.h"
#include "QQModel.h"
#include "QtWaitUntil.h"
#include "ReportLog.h"
#include "ScopedApplicationProxy.h"
#include "ScopedBackupKey.h"
#include "TavrinWindow.h"
#include "TempDir.h"
#include "WchatModel.h"
#include "WebPageWait.h"
#include "WeChatBackup.h"
#include "WeChatFixture.h"
#include "WholeScanFixture.h"
#include "backup.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

namespace {

using commom::details::backup_manage;
using testsupport::readFile;
using testsupport::TempDir;

const std::chrono::milliseconds SCAN_LIMIT(60000);
// A port where nothing listens: the QQ reader's name and picture queries
// fail at once instead of leaving the machine.
const quint16 CLOSED_PORT = 1;
const std::chrono::milliseconds EXPORT_LIMIT(20000);
const QString EXPORTING = "正在导出数据！";
const QString FINISHED = "已经恢复完成！";
const QString UNWRITABLE = "导出失败，所选文件夹无法写入！";
const QString NOTHING_TO_EXPORT = "当前页面没有可以导出的数据！";

QString noticeText(MsgDialog *notice)
{
    for (QLabel *label : notice->findChildren<QLabel *>())
        if (label->wordWrap())
            return label->text();
    return QString();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ExportFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        backupDir = new TempDir;
        testsupport::BackupBuilder builder = testsupport::wholeBackup(backupDir->file("backup"));
        builder.info("Phone E", "SERIALE", 600000000);
        builder.writeManifestDb();
        window = new TavrinWindow;
        window->show();
        commom::utils::singleton<backup_manage>::instance_ptr()->channel().set_exiting(false);
        PhoneCommunication::Instance()->Init();
        reportLogFile()->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);

        bool finished = false;
        QObject watcher;
        QObject::connect(PhoneCommunication::Instance(), &PhoneCommunication::despatch_callback_signal, &watcher,
                         [&finished](int operation, int type, double, std::string, std::string) {
                             finished = finished || (operation == commom::details::OP_SCAN && type == commom::details::TYPE_FINISHED);
                         });
        PhoneCommunication::Instance()->scan_target_backup(builder.folder());
        ASSERT_TRUE(testsupport::waitUntilProcessingEvents([&finished] { return finished; }, SCAN_LIMIT));
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
        delete backupDir;
    }

    static PhoneCommunication *controller() { return PhoneCommunication::Instance(); }
    static PageDetailDBWidget *page() { return GlobalManager::Instance()->getDetailDB(); }
    static EventHandler *actions() { return GlobalManager::Instance()->getEventHandler(); }
    static bottomToolWidget *tools() { return page()->getBottomTool(); }

    // Shows a category as a click on its row does, with nothing ticked.
    static void showRow(int row) { page()->itemClicked(row, 0); }

    // Exports the shown category into folder and waits for the export's end;
    // the notice's text at its end.
    QString exportInto(const QString &folder, bool all)
    {
        FolderDialogAnswer answer(folder);
        all ? actions()->exportAll() : actions()->exportSel();
        EXPECT_TRUE(answer.asked());
        EXPECT_EQ(answer.startFolder(), QDir::homePath());
        MsgDialog *notice = controller()->exportNotice();
        if (!notice) {
            ADD_FAILURE() << "no export notice";
            return QString();
        }
        EXPECT_EQ(noticeText(notice), EXPORTING);
        EXPECT_FALSE(notice->isEnabled()) << "the notice cannot be closed while the export runs";
        EXPECT_FALSE(tools()->exportSelButton->isEnabled());
        EXPECT_FALSE(tools()->exportAllButton->isEnabled());
        EXPECT_TRUE(testsupport::waitUntilProcessingEvents([notice] { return notice->isEnabled(); }, EXPORT_LIMIT));
        EXPECT_TRUE(tools()->exportSelButton->isEnabled());
        EXPECT_TRUE(tools()->exportAllButton->isEnabled());
        const QString text = noticeText(notice);
        notice->okClick();
        return text;
    }

    // An export that shows its notice instead of asking for a folder, and
    // writes nothing.
    void expectRefused(bool all, const QString &text)
    {
        MsgDialog *before = controller()->exportNotice();
        MsgDialogAnswer notice(MsgDialogAnswer::OK);
        FolderDialogAnswer folderAnswer(folder);
        all ? actions()->exportAll() : actions()->exportSel();
        EXPECT_TRUE(testsupport::waitUntilProcessingEvents([&notice] { return notice.answered(); }, EXPORT_LIMIT));
        EXPECT_EQ(notice.title(), "温馨提示");
        EXPECT_EQ(notice.text(), text);
        EXPECT_FALSE(folderAnswer.asked());
        EXPECT_EQ(controller()->exportNotice(), before) << "no export notice";
        EXPECT_TRUE(tools()->exportSelButton->isEnabled());
        EXPECT_TRUE(tools()->exportAllButton->isEnabled());
        EXPECT_TRUE(entriesOf(folder).isEmpty());
    }

    // Ticks the rows of the chat page's chosen list whose numbers are given.
    static void tickNumbers(QQModel *model, const std::vector<long long> &numbers)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const long long number = model->getItemData(index)->uin;
            if (std::find(numbers.begin(), numbers.end(), number) != numbers.end())
                model->setData(index, Qt::Checked, Qt::CheckStateRole);
        }
    }

    // Scans a backup registered in the catalogue for the readers of one kind
    // and makes it the one the result page shows; null when it cannot be scanned.
    static std::shared_ptr<commom::details::backup> scanAndShow(const std::string &folder,
                                                                commom::details::APP kind)
    {
        const auto scanned = commom::utils::singleton<backup_manage>::instance_ptr()->create(folder);
        if (!scanned || !scanned->seek(kind, ""))
            return nullptr;
        if (!testsupport::waitForEndProcessingEvents(scanned->scan_finished(), SCAN_LIMIT))
            return nullptr;
        PhoneCommunication::Instance()->setCurrentBackupKey(QString::fromStdString(scanned->dir));
        return scanned;
    }

    static QString plainTextOf(const QString &file)
    {
        QWebEngineView view;
        view.resize(600, 400);
        view.show();
        if (!resultstest::waitForLoad(&view, [&] { view.load(QUrl::fromLocalFile(file)); }))
            return QString();
        return resultstest::plainText(&view);
    }

    static TempDir *backupDir;
    static TavrinWindow *window;
    TempDir target;
    const QString folder = QString::fromStdString(target.path());
};

TempDir *ExportFlow::backupDir = nullptr;
TavrinWindow *ExportFlow::window = nullptr;

TEST_F(ExportFlow, TickedConversationsAreExportedAndOpenInAWebView)
{
    showRow(PageDetailDBWidget::rowOf(ResultCategory::MESSAGE));
    auto *messages = page()->messagePage();
    ASSERT_EQ(page()->getCurrentSelIndex(), 1);
    QString first;
    QString second;
    for (int row = 0; row < messages->model->rowCount(); ++row) {
        const QModelIndex index = messages->model->index(row, 0);
        const TextmsgDataItem item = index.data().value<TextmsgDataItem>();
        if (item.handleId == 1 || item.handleId == 3) {
            messages->model->setData(index, Qt::Checked, Qt::CheckStateRole);
            (item.handleId == 1 ? first : second) = item.name;
        }
    }
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(controller()->getSelectItemsNum(CategoryPage::MESSAGE), 2);

    EXPECT_EQ(exportInto(folder, false), FINISHED);
    const QString category = folder + "/短信";
    QStringList expected = {"css", "images", "js", first + ".html", second + ".html"};
    expected.sort();
    EXPECT_EQ(entriesOf(category), expected);
    EXPECT_TRUE(QFileInfo::exists(category + "/css/stylesms.css"));
    const QString shown = plainTextOf(category + "/" + first + ".html");
    EXPECT_TRUE(shown.contains("你好，第一条")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("三点：好的，到了给你打电话")) << shown.toStdString();
    for (int row = 0; row < messages->model->rowCount(); ++row)
        messages->model->setData(messages->model->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
}

TEST_F(ExportFlow, TablesPicturesAndAttachmentsLandInTheirFolders)
{
    showRow(PageDetailDBWidget::rowOf(ResultCategory::NOTES));
    EXPECT_EQ(exportInto(folder, true), FINISHED);
    showRow(PageDetailDBWidget::rowOf(ResultCategory::LOCAL_IMAGES));
    EXPECT_EQ(exportInto(folder, true), FINISHED);
    showRow(PageDetailDBWidget::rowOf(ResultCategory::NOTES_ATTACH));
    EXPECT_EQ(exportInto(folder, true), FINISHED);
    EXPECT_EQ(entriesOf(folder + "/备忘录"), QStringList({"css", "images", "js", "notes.html"}));
    EXPECT_NE(readFile((folder + "/备忘录/notes.html").toStdString()).find("<td>购物清单</td><td>牛奶、鸡蛋</td>"),
              std::string::npos);
    EXPECT_EQ(entriesOf(folder + "/本机图片"), QStringList({"1.png"}));
    EXPECT_EQ(entriesOf(folder + "/备忘录附件"), QStringList({"Recording.m4a"}));
    EXPECT_EQ(readFile((folder + "/备忘录附件/Recording.m4a").toStdString()), "m4a audio");
}

TEST_F(ExportFlow, TheExportWritesTheItemsAsTheyWereWhenItStarted)
{
    showRow(PageDetailDBWidget::rowOf(ResultCategory::NOTES));
    auto *notes = page()->notesPage();
    FolderDialogAnswer answer(folder);
    actions()->exportAll();
    notes->model->clearData();
    MsgDialog *notice = controller()->exportNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(testsupport::waitUntilProcessingEvents([notice] { return notice->isEnabled(); }, EXPORT_LIMIT));
    notice->okClick();
    EXPECT_NE(readFile((folder + "/备忘录/notes.html").toStdString()).find("购物清单"), std::string::npos);
    notes->updateUI();
}

TEST_F(ExportFlow, AFolderThatCannotBeWrittenEndsWithTheFailureText)
{
    // A file where the category folder would go: nothing can be made there.
    testsupport::writeFile(target.file("联系人"), "in the way");
    showRow(PageDetailDBWidget::rowOf(ResultCategory::CONTACTS));
    EXPECT_EQ(exportInto(folder, true), UNWRITABLE);
    EXPECT_EQ(readFile(target.file("联系人")), "in the way");
}

// Someone who can write into the chosen folder has made its category folders,
// or the asset folder of one, links to folders of the user's own: the exports
// remove the links and land in real folders of their own; the user's files
// stay as they were. The user chose the folder through a link of their own,
// which is followed.
TEST_F(ExportFlow, FolderLinksInTheChosenFolderAreRemovedNeverFollowed)
{
    TempDir picked;
    const QString chosen = QString::fromStdString(picked.file("exports"));
    ASSERT_TRUE(QFile::link(folder, chosen));
    TempDir outside;
    const QString user = QString::fromStdString(outside.path());
    const std::map<std::string, std::string> userFiles = {{"contacts.html", "the user's contacts"},
                                                          {"notes.html", "the user's notes"},
                                                          {"1.png", "the user's picture"},
                                                          {"css/style.css", "the user's style"}};
    ASSERT_TRUE(QDir().mkdir(user + "/css"));
    for (const auto &file : userFiles)
        testsupport::writeFile(outside.file(file.first), file.second);
    const auto linkTo = [](const QString &target, const QString &link) { ASSERT_TRUE(QFile::link(target, link)); };
    linkTo(user, folder + "/联系人");
    linkTo(user, folder + "/本机图片");
    linkTo(user, folder + "/备忘录附件");
    ASSERT_TRUE(QDir().mkdir(folder + "/备忘录"));
    linkTo(user + "/css", folder + "/备忘录/css");

    for (ResultCategory category : {ResultCategory::CONTACTS, ResultCategory::NOTES, ResultCategory::LOCAL_IMAGES,
                                    ResultCategory::NOTES_ATTACH}) {
        showRow(PageDetailDBWidget::rowOf(category));
        EXPECT_EQ(exportInto(chosen, true), FINISHED) << int(category);
    }

    for (const auto &file : userFiles)
        EXPECT_EQ(readFile(outside.file(file.first)), file.second) << file.first;
    EXPECT_EQ(entriesOf(user), QStringList({"1.png", "contacts.html", "css", "notes.html"}));
    EXPECT_EQ(entriesOf(user + "/css"), QStringList({"style.css"}));
    for (const char *made : {"联系人", "本机图片", "备忘录附件", "备忘录/css"}) {
        const QFileInfo info(folder + "/" + made);
        EXPECT_TRUE(info.isDir() && !info.isSymLink()) << made;
    }
    EXPECT_EQ(entriesOf(folder + "/联系人"), QStringList({"contacts.html", "css", "images", "js"}));
    EXPECT_EQ(entriesOf(folder + "/本机图片"), QStringList({"1.png"}));
    EXPECT_EQ(entriesOf(folder + "/备忘录附件"), QStringList({"Recording.m4a"}));
    EXPECT_TRUE(QFileInfo(folder + "/备忘录/css/style.css").isFile());
    EXPECT_NE(readFile((folder + "/备忘录/css/style.css").toStdString()), "the user's style");
}

TEST_F(ExportFlow, NothingTickedAsksNoFolder)
{
    showRow(PageDetailDBWidget::rowOf(ResultCategory::CONTACTS));
    ASSERT_EQ(controller()->getSelectItemsNum(CategoryPage::CONTACTS), 0);
    expectRefused(false, "请勾选你需要导出的数据！");
}

TEST_F(ExportFlow, PagesWithoutAnExportStartNone)
{
    for (int other : {2, 3, 13, 17, -1, 18})
        EXPECT_EQ(controller()->getSelectItemsNum(other), 0) << other;

    showRow(PageDetailDBWidget::rowOf(ResultCategory::CONTACTS));
    {
        FolderDialogAnswer cancel("");
        actions()->exportAll();
        EXPECT_TRUE(cancel.asked());
    }
    EXPECT_TRUE(tools()->exportAllButton->isEnabled()) << "a cancelled folder dialog changes nothing";

    page()->switchPage(PageDetailDBWidget::PAGE_SCANNING);
    expectRefused(true, NOTHING_TO_EXPORT);
}

TEST_F(ExportFlow, TheWeixinChatPageCountsTheTicksOfItsChosenList)
{
    auto *chats = page()->weixinChats();
    std::vector<WchatDataItem> rows(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].id = static_cast<int>(i);
        rows[i].count = "1";
        rows[i].checkState = i == 2 ? 0 : 2;
    }
    chats->list(0)->initData(rows);
    chats->list(1)->initData({rows[0]});
    chats->itemFriendClick();
    EXPECT_EQ(controller()->getSelectItemsNum(CategoryPage::WEIXIN_CHATS), 2);
    chats->itemQunClick();
    EXPECT_EQ(controller()->getSelectItemsNum(CategoryPage::WEIXIN_CHATS), 1);
    chats->clearData();
}

TEST_F(ExportFlow, TheQqChatPageCountsItsChosenListAndWithoutOneExportsNothing)
{
    auto *chats = page()->qqChats();
    QQModelItem ticked;
    ticked.countText = "1";
    ticked.check = 2;
    QQModelItem unticked = ticked;
    unticked.check = 0;
    OptionItem *friendTab = chats->column()->tab(0);
    OptionItem *groupTab = chats->column()->tab(1);
    chats->list(0)->initData({ticked, unticked, ticked});
    chats->list(1)->initData({unticked});
    EXPECT_EQ(controller()->getSelectItemsNum(CategoryPage::QQ_CHATS), 2) << "the friends";
    friendTab->changeStatus(false);
    groupTab->changeStatus(true);
    EXPECT_EQ(controller()->getSelectItemsNum(CategoryPage::QQ_CHATS), 0) << "the groups";

    showRow(PageDetailDBWidget::rowOf(ResultCategory::CONTACTS));
    page()->switchPage(CategoryPage::QQ_CHATS);
    // An empty list, or one whose conversations hold no message, has no page
    // to export.
    chats->list(1)->initData({});
    expectRefused(true, NOTHING_TO_EXPORT);
    unticked.countText = "0";
    chats->list(1)->initData({unticked});
    expectRefused(true, NOTHING_TO_EXPORT);

    groupTab->changeStatus(false);
    EXPECT_EQ(controller()->getSelectItemsNum(CategoryPage::QQ_CHATS), 0) << "no list chosen";
    expectRefused(true, NOTHING_TO_EXPORT);
    friendTab->changeStatus(true);
    chats->clearData();
}

// A scanned backup with QQ accounts: the friends' and the groups' pages of the
// chosen account, with the page assets beside them, open in a web view.
TEST_F(ExportFlow, QqFriendsAndGroupsAreExportedFromTheChatPage)
{
    const testsupport::ScopedApplicationProxy proxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", CLOSED_PORT));
    const testsupport::ScopedBackupKey key(*PhoneCommunication::Instance());
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(target.file("qq-tmp"))));
    const testsupport::BackupBuilder qq = testsupport::qqChatBackup(target.file("qq-backup"), target.file("qq-tmp"));
    const auto scanned = scanAndShow(qq.folder(), commom::details::APP_MQQ);
    ASSERT_TRUE(scanned);
    std::map<std::string, mqq_account_detail> accounts;
    scanned->list_mqq_info(accounts);
    ASSERT_EQ(accounts.count("111"), 1u);

    auto *chats = page()->qqChats();
    chats->currentAccount = "111";
    chats->resetListStatus();
    chats->updateQQFriendsInfo("111", accounts["111"]);
    page()->switchPage(CategoryPage::QQ_CHATS);
    const QString exportFolder = folder + "/export";
    ASSERT_TRUE(QDir().mkdir(exportFolder));
    tickNumbers(chats->getSelectModel(), {10001, 10002});
    EXPECT_EQ(controller()->getSelectItemsNum(CategoryPage::QQ_CHATS), 2);
    EXPECT_EQ(exportInto(exportFolder, false), FINISHED);
    chats->itemQunClick();
    tickNumbers(chats->getSelectModel(), {777});
    EXPECT_EQ(exportInto(exportFolder, false), FINISHED);

    const QString category = exportFolder + "/QQ";
    EXPECT_EQ(entriesOf(category), QStringList({"10001.html", "10002.html", "css", "images", "js", "相亲相爱一家人.html"}));
    EXPECT_TRUE(plainTextOf(category + "/10001.html").contains("你好，我是10001"));
    EXPECT_TRUE(plainTextOf(category + "/10002.html").contains("删掉的一句话"));
    EXPECT_TRUE(plainTextOf(category + "/相亲相爱一家人.html").contains("家里的第一句"));

    chats->clearData();
    chats->itemFriendClick();
}

// A backup whose WeChat account sw restores: the friend's page with the
// media folder beside it opens in a web view.
TEST_F(ExportFlow, WeixinChatsAreExportedFromTheChatPage)
{
    const testsupport::ScopedApplicationProxy proxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", CLOSED_PORT));
    const testsupport::ScopedBackupKey key(*PhoneCommunication::Instance());
    const std::string databases = target.file("databases");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(databases)));
    const swtest::WeChatAccountFixture account(databases);
    testsupport::BackupBuilder builder(target.file("wx-backup"));
    swtest::addWeChatAccount(builder, testsupport::wchatAccountKey('a'), databases, {"wxid_owner", "我", "", "", ""});
    builder.info("WX", "WXSERIAL", 600000000).writeManifestDb();
    const auto scanned = scanAndShow(builder.folder(), commom::details::APP_WCHAT);
    ASSERT_TRUE(scanned);
    std::map<std::string, wchat_account_info> accounts;
    scanned->list_wchat_info(accounts);
    ASSERT_EQ(accounts.size(), 1u);

    auto *chats = page()->weixinChats();
    chats->resetListStatus();
    chats->accountKey = QString::fromStdString(accounts.begin()->first);
    chats->updateWXFriendsInfo(accounts.begin()->first, accounts.begin()->second);
    page()->switchPage(CategoryPage::WEIXIN_CHATS);
    WchatModel *friends = chats->getSelectModel();
    QString ticked;
    for (int row = 0; row < friends->rowCount() && ticked.isEmpty(); ++row) {
        const QModelIndex index = friends->index(row, 0);
        if (friends->getItemData(index)->id > 0) {
            friends->setData(index, Qt::Checked, Qt::CheckStateRole);
            ticked = friends->getItemData(index)->name;
        }
    }
    ASSERT_FALSE(ticked.isEmpty());
    const QString exportFolder = folder + "/export";
    ASSERT_TRUE(QDir().mkdir(exportFolder));
    EXPECT_EQ(exportInto(exportFolder, false), FINISHED);

    const QString category = exportFolder + "/微信";
    QStringList expected = {ticked + ".html", "css", "files", "images", "js"};
    expected.sort();
    EXPECT_EQ(entriesOf(category), expected);
    const QString shown = plainTextOf(category + "/" + ticked + ".html");
    EXPECT_TRUE(shown.contains(QString::fromStdString(account.chats.front().live.front().text))) << shown.toStdString();

    chats->clearData();
}

TEST_F(ExportFlow, AThrowingExportStillEndsWithTheFailureText)
{
    bool ended = false;
    int written = -1;
    int failed = -1;
    QObject watcher;
    QObject::connect(controller(), &PhoneCommunication::export_finish, &watcher, [&](int writtenCount, int failedCount) {
        ended = true;
        written = writtenCount;
        failed = failedCount;
    });
    startExportThread(controller(), [](ExportOutcome &) { throw std::runtime_error("broken export"); });
    ASSERT_TRUE(testsupport::waitUntilProcessingEvents([&ended] { return ended; }, EXPORT_LIMIT));
    EXPECT_EQ(0, written);
    EXPECT_EQ(1, failed);
}

// Some outputs written and some not is no success: the notice counts the
// failures.
TEST_F(ExportFlow, TheNoticeCountsFailedOutputsWheneverAnyFailed)
{
    const struct {
        int written;
        int failed;
        QString text;
    } cases[] = {
        {2, 4, "已经恢复完成，其中4项失败！"}, {6, 1, "已经恢复完成，其中1项失败！"},
        {0, 3, UNWRITABLE},                   {5, 0, FINISHED},
        {0, 0, FINISHED},
    };
    for (const auto &c : cases) {
        auto *notice = new MsgDialog(window);
        notice->Init(true);
        controller()->setExportNotice(notice);
        controller()->export_finish_notify(c.written, c.failed);
        EXPECT_EQ(noticeText(notice), c.text) << c.written << "/" << c.failed;
        EXPECT_TRUE(notice->isEnabled());
        notice->okClick();
    }
}

} // namespace
