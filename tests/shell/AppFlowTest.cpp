// The program's objects end to end: backups in the temporary home are listed,
// the chosen one is scanned with the scan head following every category, the
// result page fills, and the return to the list clears everything again;
// device events and the reports of a device backup reach the pages. The
// first backup is the sample that the run command makes on a new machine.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DBPageBeiwanglu.h"
#include "DBPageDefault.h"
#include "DBPageSafari.h"
#include "EventHandler.h"
#include "FolderDialogAnswer.h"
#include "GlobalManager.h"
#include "ListItemEx.h"
#include "MsgDialog.h"
#include "PageConnectedWidget.h"
#include "MsgDialogAnswer.h"
#include "PageDetailDBWidget.h"
#include "PageTwoWidget.h"
#include "PhoneCommunication.h"
#include "QtWaitUntil.h"
#include "ReportLog.h"
#include "ScanHeadWidget.h"
#include "ScopedBackupKey.h"
#include "TavrinWindow.h"
#include "WholeScanFixture.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

namespace {

using namespace commom::details;

const int SCAN_LIMIT_MS = 60000;
const QString SCAN_STARTED = "开始扫描……";
const QString ELAPSED_AT_START = "已使用时间: 00:00:00";

template <typename Done>
bool waitUntil(Done done, int limitMs = SCAN_LIMIT_MS)
{
    return testsupport::waitUntilProcessingEvents(done, std::chrono::milliseconds(limitMs));
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString searchFolder()
{
    return QDir::homePath() + "/Library/Application Support/MobileSync/Backup";
}

void makeBackup(const QString &folder, const std::string &name, const std::string &serial, int date, bool mbdb)
{
    testsupport::BackupBuilder builder = testsupport::wholeBackup(utf8(folder));
    builder.info(name, serial, date);
    if (mbdb)
        builder.writeManifestMbdb();
    else
        builder.writeManifestDb();
}

// The run command's sample backup, made into the still empty search folder.
bool makeSampleBackup(const QString &folder)
{
    QProcess maker;
    maker.start(QCoreApplication::applicationDirPath() + "/make_sample_backup", {folder});
    return maker.waitForFinished(30000) && maker.exitCode() == 0 && QFile::exists(folder + "/loomfix-sample/Info.plist");
}

// The entries of a folder, hidden ones aside.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Removes every entry of folder that kept does not name.
void removeOthers(const QString &folder, const QStringList &kept)
{
    for (const QString &entry : entriesOf(folder)) {
        const QString path = folder + "/" + entry;
        if (kept.contains(entry))
            continue;
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

// What the scan head showed right after the dispatcher handled a report.
struct Shown {
    int operation;
    int type;
    double progress;
    QString text;
    int bar;
};

// The category rows: row, bare name.
const int WEIXIN_ATTACH_ROW = 17;
const std::map<int, QString> ROW_NAMES = {
    {2, "联系人"}, {3, "短信"},      {4, "微信"},      {5, "QQ"},       {7, "本机图片"},
    {8, "微信图片"}, {9, "QQ图片"},   {10, "其他图片"}, {12, "备忘录"},  {13, "日历"},
    {14, "提醒事项"}, {15, "Safari"}, {16, "备忘录附件"}, {17, "微信附件"},
};

class AppFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QDir().mkpath(searchFolder());
        ASSERT_TRUE(makeSampleBackup(searchFolder()));
        makeBackup(searchFolder() + "/phone-b", "Phone B", "SERIALB", 610000000, true);
        window = new TavrinWindow;
        window->show();
        // An earlier test may have quit the application's objects.
        commom::utils::singleton<backup_manage>::instance_ptr()->channel().set_exiting(false);
        PhoneCommunication::Instance()->Init();
        reportLogFile()->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        homeEntries = entriesOf(QDir::homePath());
        searchEntries = entriesOf(searchFolder());
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    // The backups and folders a test made are removed, and the catalogue and
    // the backup list forget them: the list never fills with another test's
    // backups.
    void TearDown() override
    {
        removeOthers(QDir::homePath(), homeEntries);
        removeOthers(searchFolder(), searchEntries);
        commom::utils::singleton<backup_manage>::instance_ptr()->refresh();
        controller()->get_backup_list();
    }

    void SetUp() override
    {
        QObject::connect(controller(), &PhoneCommunication::despatch_callback_signal, &watcher,
                         [this](int operation, int type, double progress, std::string, std::string) {
                             shown.push_back({operation, type, progress, scanHead()->currentScanText(),
                                              scanHead()->findChild<QProgressBar *>()->value()});
                         });
    }

    static PhoneCommunication *controller() { return PhoneCommunication::Instance(); }
    static PageDetailDBWidget *page() { return GlobalManager::Instance()->getDetailDB(); }
    static DBHolder *store() { return GlobalManager::Instance()->getDBHolder(); }
    static ScanHeadWidget *scanHead()
    {
        return window->scanHead();
    }
    static QTableWidget *backupTable()
    {
        return window->getBottomPage(TavrinWindow::PAGE_BACKUP_LIST)->findChild<QTableWidget *>();
    }
    // The backup table's rows below its title row, as "name|serial".
    static QStringList listedBackups()
    {
        QStringList rows;
        QTableWidget *table = backupTable();
        for (int row = 1; row < table->rowCount(); ++row) {
            QTableWidgetItem *name = table->item(row, 0);
            QTableWidgetItem *serial = table->item(row, 2);
            if (name && serial && !serial->text().isEmpty())
                rows << name->text() + "|" + serial->text();
        }
        rows.sort();
        return rows;
    }

    bool scanFinished() const
    {
        for (const Shown &s : shown)
            if (s.operation == OP_SCAN && s.type == TYPE_FINISHED)
                return true;
        return false;
    }

    // The counts of the result store that the rows show.
    static std::vector<size_t> counts()
    {
        const DBHolder &s = *store();
        return {s.contactDetails.size(), s.messageItems.size(), s.localImages.size(),  s.otherImages.size(),
                s.notesItems.size(),     s.calendarItems.size(), s.remindersItems.size(), s.safariItems.size(),
                s.notesAttachItems.size()};
    }

    // After a whole scan: rows with results enabled and counted, the others
    // disabled and still; the first category with results shown.
    void expectFilledResultPage()
    {
        EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_RESULTS);
        EXPECT_TRUE(window->getToolPage(TavrinWindow::TOOL_STATUS)->isVisible());
        EXPECT_TRUE(window->detailFullHeight);
        EXPECT_TRUE(page()->getBottomTool()->backButton->isEnabled());
        EXPECT_EQ(store()->contactDetails.size(), 2u);
        EXPECT_EQ(store()->messageItems.size(), 6u);
        EXPECT_EQ(store()->notesItems.size(), 1u);
        EXPECT_EQ(store()->safariItems.size(), 1u);
        for (const auto &row : ROW_NAMES) {
            ListItemEx *item = page()->categoryRow(row.first);
            EXPECT_FALSE(item->isAnimating()) << row.first;
            const QString text = item->getLabelText();
            if (row.first == WEIXIN_ATTACH_ROW && store()->weixinAccounts.empty()) {
                // Chosen by WeChat account: without one there is nothing to open.
                EXPECT_FALSE(item->isEnabled());
                EXPECT_EQ(text, row.second);
            } else if (item->isEnabled()) {
                EXPECT_TRUE(text.startsWith(row.second + "(")) << row.first << " " << qPrintable(text);
            } else {
                EXPECT_EQ(text, row.second) << row.first;
            }
        }
        for (int row : {2, 3, 7, 12, 13, 14, 15})
            EXPECT_TRUE(page()->categoryRow(row)->isEnabled()) << row;
        EXPECT_EQ(page()->categoryRow(PageDetailDBWidget::rowOf(ResultCategory::CONTACTS))->getLabelText(), "联系人(2)");
        EXPECT_EQ(page()->categoryRow(PageDetailDBWidget::rowOf(ResultCategory::MESSAGE))->getLabelText(), "短信(6)");
        EXPECT_FALSE(page()->categoryRow(PageDetailDBWidget::rowOf(ResultCategory::QQ))->isEnabled()) << "no QQ accounts";
        EXPECT_EQ(page()->getCurrentSelIndex(), 0) << "the contacts finished first";
        EXPECT_EQ(page()->notesPage()->model->rowCount(), 1);
        EXPECT_EQ(page()->safariPage()->model->rowCount(), 1);
    }

    void returnToList()
    {
        MsgDialogAnswer answer(MsgDialogAnswer::OK);
        GlobalManager::Instance()->getEventHandler()->retMainUI();
        EXPECT_EQ(answer.text(), "你确认要返回吗？如果返回了，扫描的结果将不会保存");
    }

    void chooseListed(const QString &serial)
    {
        QTableWidget *table = backupTable();
        for (int row = 1; row < table->rowCount(); ++row)
            if (table->item(row, 2) && table->item(row, 2)->text() == serial)
                table->setCurrentCell(row, 0);
    }

    static TavrinWindow *window;
    static QStringList homeEntries;
    static QStringList searchEntries;
    QObject watcher;
    std::vector<Shown> shown;
};

TavrinWindow *AppFlow::window = nullptr;
QStringList AppFlow::homeEntries;
QStringList AppFlow::searchEntries;

TEST_F(AppFlow, ScansTheChosenBackupAndReturnsToAnEmptyList)
{
    ASSERT_EQ(listedBackups(), QStringList({"Loomfix 样例 iPhone|LOOMFIXSAMPLE", "Phone B|SERIALB"}));

    chooseListed("SERIALB");
    GlobalManager::Instance()->getEventHandler()->startScan();
    const std::string chosen = utf8(QDir(searchFolder() + "/phone-b").absolutePath());
    EXPECT_EQ(utf8(page()->currentBackupKey()), chosen);
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_RESULTS);
    EXPECT_FALSE(page()->getBottomTool()->backButton->isEnabled());
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));

    // The scan head named every category as it started and its bar followed
    // the whole scan.
    const std::map<int, QString> texts = {
        {OP_ITHMB, "正在扫描本地图片……"}, {OP_SMS, "正在扫描短信……"},       {OP_CONTACT, "正在扫描联系人……"},
        {OP_NOTE, "正在扫描备忘录……"},     {OP_SAFARI, "正在扫描safari浏览器……"}, {OP_OTHER_PHOTO, "正在扫描其他图片……"},
        {OP_CALENDAR, "正在扫描日历……"},   {OP_REMINDER, "正在扫描提醒事项……"},
    };
    std::map<int, QString> started;
    int lastBar = -1;
    for (const Shown &s : shown) {
        if (s.type == TYPE_STARTED && s.operation != OP_SCAN)
            started[s.operation] = s.text;
        if (s.operation == OP_SCAN && s.type == TYPE_STARTED) {
            EXPECT_EQ(s.text, SCAN_STARTED);
        }
        if (s.operation == OP_SCAN && s.type == TYPE_PROGRESS) {
            EXPECT_EQ(s.bar, int(s.progress));
            lastBar = s.bar;
        }
    }
    for (const auto &text : texts)
        EXPECT_EQ(started[text.first], text.second) << text.first;
    EXPECT_GT(lastBar, 50);
    expectFilledResultPage();
    const std::vector<size_t> first = counts();

    returnToList();
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
    EXPECT_TRUE(window->getToolPage(TavrinWindow::TOOL_MODE_TABS)->isVisible());
    EXPECT_EQ(page()->getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);
    EXPECT_FALSE(window->detailFullHeight);
    EXPECT_EQ(counts(), std::vector<size_t>(first.size(), 0));
    EXPECT_TRUE(store()->weixinAccounts.empty());
    for (const auto &row : ROW_NAMES) {
        EXPECT_FALSE(page()->categoryRow(row.first)->isEnabled()) << row.first;
        EXPECT_EQ(page()->categoryRow(row.first)->getLabelText(), row.second);
    }
    EXPECT_EQ(page()->notesPage()->model->rowCount(), 0);
    EXPECT_EQ(listedBackups(), QStringList({"Loomfix 样例 iPhone|LOOMFIXSAMPLE", "Phone B|SERIALB"}));

    // The same backup again finds as much as the first time, and its head
    // shows nothing of the first scan: not its last text, bar or clock.
    QLabel *scanText = scanHead()->findChild<QLabel *>("scanLabel");
    QLabel *elapsed = scanHead()->findChild<QLabel *>("elapsedLabel");
    ASSERT_TRUE(waitUntil([&] { return elapsed->text() != ELAPSED_AT_START && scanText->text() != SCAN_STARTED; }, 3000));
    shown.clear();
    chooseListed("SERIALB");
    GlobalManager::Instance()->getEventHandler()->startScan();
    EXPECT_EQ(scanText->text(), SCAN_STARTED);
    EXPECT_EQ(elapsed->text(), ELAPSED_AT_START);
    EXPECT_EQ(scanHead()->findChild<QLabel *>("remainingLabel")->text(), "预计剩余时间: --:--:--");
    EXPECT_EQ(scanHead()->findChild<QProgressBar *>()->value(), 0);
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    EXPECT_EQ(counts(), first);
    returnToList();
}

TEST_F(AppFlow, ReturningAsksAndACancelKeepsTheResults)
{
    chooseListed("SERIALB");
    GlobalManager::Instance()->getEventHandler()->startScan();
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    {
        MsgDialogAnswer answer(MsgDialogAnswer::CANCEL);
        GlobalManager::Instance()->getEventHandler()->retMainUI();
        EXPECT_TRUE(answer.answered());
    }
    expectFilledResultPage();
    returnToList();
}

TEST_F(AppFlow, TheBackupFolderChooserOpensInTheHomeFolder)
{
    QString startFolder;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            poll.stop();
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(10);
    const int pageBefore = window->getCurrentBottomPage();
    GlobalManager::Instance()->getEventHandler()->selectHandle();
    EXPECT_EQ(startFolder, QDir::homePath());
    EXPECT_EQ(window->getCurrentBottomPage(), pageBefore) << "a cancelled chooser changes nothing";
}

// A report of the scan the user left, still queued when its backup was
// reset, changes nothing: its end would show the result page's final layout
// over the backup list.
TEST_F(AppFlow, AReportOfALeftScanIsDropped)
{
    quint64 scan = 0;
    QObject::connect(controller(), &PhoneCommunication::despatch_callback_signal, &watcher,
                     [&scan](int, int, double, std::string, std::string, quint64 from) { scan = from; });
    chooseListed("SERIALB");
    GlobalManager::Instance()->getEventHandler()->startScan();
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    ASSERT_NE(scan, 0u);
    returnToList();
    controller()->despatch_callback_signal_impl(OP_SCAN, TYPE_FINISHED, 0, "", "", scan);
    EXPECT_FALSE(window->detailFullHeight);
    EXPECT_TRUE(window->getToolPage(TavrinWindow::TOOL_MODE_TABS)->isVisible());
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
}

TEST_F(AppFlow, APickedFolderIsScannedUnderItsAbsolutePath)
{
    const QString picked = QDir::homePath() + "/备份 文件夹/../备份 文件夹";
    makeBackup(QDir::homePath() + "/备份 文件夹", "Phone C", "SERIALC", 620000000, false);
    const std::string key = utf8(QDir(picked).absolutePath());
    ASSERT_NE(key.find("备份 文件夹"), std::string::npos);

    controller()->scan_target_backup(utf8(picked));
    EXPECT_EQ(page()->currentBackupKey(), QDir(picked).absolutePath());
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_RESULTS);
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    expectFilledResultPage();
    EXPECT_NE(commom::utils::singleton<backup_manage>::instance_ptr()->get(key), nullptr);
    returnToList();
}

TEST_F(AppFlow, AFolderThatIsNoBackupChangesNothing)
{
    const QString plain = QDir::homePath() + "/没有备份";
    QDir().mkpath(plain);
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_BACKUP_LIST);
    const QString keyBefore = page()->currentBackupKey();
    for (const QString &folder : {plain, plain + "/missing"}) {
        EXPECT_FALSE(controller()->scan_target_backup(utf8(folder)));
        EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
        EXPECT_EQ(page()->currentBackupKey(), keyBefore);
    }
    // Picked in the folder dialog, the folder that holds the backups is not
    // one backup either: the user is told.
    MsgDialogAnswer notice(MsgDialogAnswer::OK);
    FolderDialogAnswer picked(searchFolder());
    GlobalManager::Instance()->getEventHandler()->selectHandle();
    EXPECT_TRUE(picked.asked());
    EXPECT_TRUE(waitUntil([&notice] { return notice.answered(); }));
    EXPECT_EQ(notice.text(), "所选文件夹不是iTunes备份文件夹，请选择某一台设备的备份文件夹！");
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
    QTest::qWait(200);
    EXPECT_TRUE(shown.empty());
}

// While a device backup runs no scan starts, and none of its steps is taken:
// the chosen backup's WeChat accounts are not listed either.
TEST_F(AppFlow, AScanIsEnteredOnlyWhileNothingElseRuns)
{
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_BACKUP_LIST);
    QSignalSpy listed(controller(), &PhoneCommunication::weixinAccountsListed);
    controller()->beginDeviceBackup();
    chooseListed("LOOMFIXSAMPLE");
    QTest::mouseClick(window->backupList()->findChild<QPushButton *>("startButton"), Qt::LeftButton);
    EXPECT_EQ(listed.count(), 0);
    EXPECT_TRUE(store()->weixinAccounts.empty());
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
    EXPECT_FALSE(controller()->resultsShown());
    controller()->endDeviceBackup();
    QTest::qWait(200);
    EXPECT_TRUE(shown.empty());
}

// The text of the page shown while nothing is chosen yet.
QString scanningPageText()
{
    for (QLabel *label : GlobalManager::Instance()->getDetailDB()->scanningPage()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            return label->text();
    return QString();
}

TEST_F(AppFlow, AScanThatCanReadNoManifestEndsWithTheReason)
{
    const QString scanning = "正在进行扫描, 请稍后...";
    const QString folder = QDir::homePath() + "/没有清单";
    testsupport::BackupBuilder(utf8(folder)).info("Phone N", "SERIALN", 630000000);
    controller()->scan_target_backup(utf8(folder));
    EXPECT_EQ(scanningPageText(), scanning);
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    EXPECT_EQ(page()->getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);
    EXPECT_EQ(scanningPageText(), "扫描失败：备份中没有文件清单，备份不完整");
    // The log keeps the report as it was made.
    QFile log(reportLogFile()->fileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Manifest.mbdb not exsit-"));
    EXPECT_TRUE(page()->getBottomTool()->backButton->isEnabled());
    returnToList();

    // The next scan waits again.
    shown.clear();
    const QString picked = QDir::homePath() + "/下一个备份";
    makeBackup(picked, "Phone D", "SERIALD", 640000000, true);
    QString atStart;
    QObject watcher;
    QObject::connect(controller(), &ResultSource::scanStarted, &watcher, [&atStart] { atStart = scanningPageText(); });
    controller()->scan_target_backup(utf8(picked));
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    EXPECT_EQ(atStart, scanning);
    returnToList();
}

TEST_F(AppFlow, AScanThatFindsNothingSaysSoAtItsEnd)
{
    const QString folder = QDir::homePath() + "/空的备份";
    testsupport::BackupBuilder builder(utf8(folder));
    builder.info("Phone M", "SERIALM", 650000000);
    // A file that no reader takes.
    builder.file("HomeDomain", "Library/Preferences/com.apple.springboard.plist", "");
    builder.writeManifestDb();
    controller()->scan_target_backup(utf8(folder));
    ASSERT_TRUE(waitUntil([this] { return scanFinished(); }));
    EXPECT_EQ(page()->getCurrentSelIndex(), PageDetailDBWidget::PAGE_SCANNING);
    EXPECT_EQ(scanningPageText(), "扫描完成，没有找到可以恢复的数据");
    EXPECT_TRUE(page()->getBottomTool()->backButton->isEnabled());
    returnToList();
}

const QString BACKUP_FAILED = "扫描失败，连接被中断，请重新连接手机，或使用iTunes备份恢复！";

void report(int operation, int type, double progress)
{
    PhoneCommunication::Instance()->despatch_callback_signal_impl(operation, type, progress, "", "");
}

TEST_F(AppFlow, DeviceEventsAreHandledOnTheUserInterfaceThread)
{
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_CONNECT);
    std::thread([] { PhoneCommunication::Instance()->addormovePhone(1, "udid-x"); }).join();
    EXPECT_TRUE(store()->attachedUdids.empty()) << "nothing changes on the device library's thread";
    ASSERT_TRUE(waitUntil([] { return store()->attachedUdids.count("udid-x") == 1; }, 5000));
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_CONNECTED);

    std::thread([] { PhoneCommunication::Instance()->addormovePhone(2, "udid-x"); }).join();
    ASSERT_TRUE(waitUntil([] { return store()->attachedUdids.empty(); }, 5000));
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_CONNECT);
}

TEST_F(AppFlow, ABackupWithoutAListedDeviceEndsWithTheFailureNotice)
{
    GlobalManager *global = GlobalManager::Instance();
    global->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_CONNECTED);
    MsgDialogAnswer answer(MsgDialogAnswer::OK);
    window->connectedPage()->startRecovery();
    EXPECT_TRUE(controller()->deviceBackupRuns());
    ASSERT_TRUE(waitUntil([&answer] { return answer.answered(); }, 5000));
    EXPECT_EQ(answer.text(), BACKUP_FAILED);
    EXPECT_FALSE(controller()->deviceBackupRuns());
}

TEST_F(AppFlow, TheWatchdogCancelsAStalledBackupAndItsEndShowsTheNotice)
{
    controller()->beginDeviceBackup();
    controller()->setWatchdogInterval(50);
    QProgressBar *bar = window->getBottomPage(TavrinWindow::PAGE_CONNECTED)->findChild<QProgressBar *>();
    report(OP_DEVICE_BACKUP, TYPE_PROGRESS, 0);
    EXPECT_EQ(controller()->watchdogTimer(), 0) << "no progress yet, no watchdog";
    report(OP_DEVICE_BACKUP, TYPE_PROGRESS, 12.5);
    EXPECT_EQ(bar->value(), 12);
    EXPECT_GT(controller()->watchdogTimer(), 0);
    ASSERT_TRUE(waitUntil([this] { return controller()->watchdogTimer() == -1; }, 5000));
    report(OP_DEVICE_BACKUP, TYPE_PROGRESS, 40);
    EXPECT_EQ(bar->value(), 12) << "a cancelled backup's progress is not shown";

    MsgDialogAnswer answer(MsgDialogAnswer::OK);
    report(OP_DEVICE_BACKUP, TYPE_ERROR, 0);
    ASSERT_TRUE(waitUntil([&answer] { return answer.answered(); }, 5000));
    EXPECT_EQ(answer.text(), BACKUP_FAILED);
    EXPECT_EQ(controller()->watchdogTimer(), 0);
    EXPECT_FALSE(controller()->deviceBackupRuns());
    controller()->setWatchdogInterval(PhoneCommunication::BACKUP_WATCHDOG_MS);
}

TEST_F(AppFlow, AFinishedBackupThatCannotBeOpenedIsAFailure)
{
    controller()->beginDeviceBackup();
    const testsupport::ScopedBackupKey key(*PhoneCommunication::Instance(), "udid-without-backup");
    MsgDialogAnswer answer(MsgDialogAnswer::OK);
    report(OP_DEVICE_BACKUP, TYPE_FINISHED, 100);
    ASSERT_TRUE(waitUntil([&answer] { return answer.answered(); }, 5000));
    EXPECT_EQ(answer.text(), BACKUP_FAILED);
    EXPECT_FALSE(controller()->deviceBackupRuns());
    EXPECT_NE(window->getCurrentBottomPage(), TavrinWindow::PAGE_RESULTS);
}

TEST_F(AppFlow, AnExportEndAfterItsNoticeWasClosedOnlyEnablesTheButtons)
{
    auto *notice = new MsgDialog(window);
    notice->Init(true);
    controller()->setExportNotice(notice);
    notice->show();
    notice->okClick();
    // At once, not only once Qt has deleted it: a closed notice is no
    // export's any more.
    EXPECT_EQ(controller()->exportNotice(), nullptr);
    controller()->export_finish_notify();
    EXPECT_TRUE(page()->getBottomTool()->exportSelButton->isEnabled());
    EXPECT_TRUE(page()->getBottomTool()->exportAllButton->isEnabled());
}

TEST_F(AppFlow, RefreshListsABackupCopiedInAndAStartOnAnEmptyListSaysWhy)
{
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_BACKUP_LIST);
    QWidget *listPage = window->getBottomPage(TavrinWindow::PAGE_BACKUP_LIST);
    static_cast<PageTwoWidget *>(listPage)->clearTable();
    {
        MsgDialogAnswer answer(MsgDialogAnswer::OK);
        QTest::mouseClick(listPage->findChild<QPushButton *>("startButton"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&answer] { return answer.answered(); }, 2000));
        EXPECT_EQ(answer.text(), "列表中没有备份文件！请用iTunes备份设备后点击\"刷新列表\"，"
                                 "或点击\"选择备份目录\"选择备份所在的文件夹。");
    }
    EXPECT_EQ(window->getCurrentBottomPage(), TavrinWindow::PAGE_BACKUP_LIST);
    EXPECT_TRUE(shown.empty());

    makeBackup(searchFolder() + "/phone-d", "Phone D", "SERIALD", 630000000, false);
    QTest::mouseClick(listPage->findChild<QPushButton *>("refreshButton"), Qt::LeftButton);
    const QStringList listed = listedBackups();
    for (const char *backup : {"Loomfix 样例 iPhone|LOOMFIXSAMPLE", "Phone B|SERIALB", "Phone D|SERIALD"})
        EXPECT_TRUE(listed.contains(backup)) << backup;
}

} // namespace
