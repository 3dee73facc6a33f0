// Start-up and shutdown run the real program objects; each runs in a child
// process of its own, since shutdown releases the process's singletons and
// the process ends as the application's does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "BackupBuilder.h"
#include "ExportFiles.h"
#include "GlobalManager.h"
#include "PageDetailDBWidget.h"
#include "PhoneCommunication.h"
#include "QtWaitUntil.h"
#include "ShutdownGate.h"
#include "Startup.h"
#include "TavrinWindow.h"
#include "TempDir.h"
#include "WorkingFolder.h"
#include "backup_manage.h"
#include "output_file.h"

namespace {

using commom::details::OP_SMS;
using commom::details::TYPE_ERROR;
using commom::details::TYPE_MESSAGE;

const int WORKERS = 8;

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QByteArray readLog()
{
    QFile log(WorkingFolder::file("error.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// What had happened when the controller's set-up began (its first debug line).
struct SetUpMoment {
    bool seen = false;
    bool foldersSet = false;
    bool dataFolderMade = false;
    bool windowShown = false;
    bool backupsListed = false;
};
SetUpMoment atSetUp;

void noteSetUp(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (!text.startsWith("currentdir = ") || atSetUp.seen)
        return;
    GlobalManager *global = GlobalManager::Instance();
    atSetUp.seen = true;
    atSetUp.foldersSet = !global->getAppdataDir().isEmpty() && !global->getTempDir().isEmpty();
    atSetUp.dataFolderMade = QDir(global->getAppdataDir()).exists();
    atSetUp.windowShown = global->getMainDialog() != nullptr && global->getMainDialog()->isVisible();
    atSetUp.backupsListed = !global->getDBHolder()->backupDetails.empty();
}

void startUpAndCheck()
{
    const QString backups = QDir::homePath() + "/Library/Application Support/MobileSync/Backup";
    testsupport::BackupBuilder(utf8(backups + "/sample")).info("iPhone 样例", "F2LX", 600000000).writeManifestDb();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir(QDir::homePath() + "/.config").removeRecursively();
    {
        QFile earlier(WorkingFolder::file("error.log"));
        earlier.open(QIODevice::WriteOnly);
        earlier.write("earlier-\r\n");
    }

    qInstallMessageHandler(noteSetUp);
    RunningApplication running = startApplication(*qApp);
    qInstallMessageHandler(nullptr);

    // In order: folders, data folder, shown window, then the controller's
    // set-up, which lists the backups.
    EXPECT_TRUE(atSetUp.seen);
    EXPECT_TRUE(atSetUp.foldersSet);
    EXPECT_TRUE(atSetUp.dataFolderMade);
    EXPECT_TRUE(atSetUp.windowShown);
    EXPECT_FALSE(atSetUp.backupsListed);

    GlobalManager *global = GlobalManager::Instance();
    EXPECT_EQ(global->getApplication(), qApp);
    EXPECT_EQ(global->getCurrentDir(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(global->getAppdataDir(), dataFolder);
    EXPECT_EQ(global->getTempDir(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    EXPECT_TRUE(QDir(dataFolder).exists());
    EXPECT_EQ(global->getMainDialog(), running.window.get());
    EXPECT_TRUE(running.window->isVisible());
    EXPECT_EQ(global->getDetailDB(), running.window->getBottomPage(TavrinWindow::PAGE_RESULTS));
    // Qt's own dialogs speak the interface's language.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "查找范围：");

    // The controller gave the catalogue its folders and loaded the backup list.
    const auto &catalogue = running.catalogue;
    EXPECT_EQ(catalogue->search_roots(), (std::vector<std::string>{utf8(backups), utf8(dataFolder)}));
    EXPECT_EQ(catalogue->channel().temp_dir(), utf8(global->getTempDir()));
    EXPECT_EQ(catalogue->get_bin_path(), utf8(global->getCurrentDir()));
    EXPECT_EQ(catalogue->log_dir(), utf8(WorkingFolder::path()));
    const auto &listed = global->getDBHolder()->backupDetails;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.begin()->second->device_name, "iPhone 样例");
    for (const char *asset : {"/css/bootstrap.css", "/js/jquery-1.11.3.min.js", "/images/faces05.png"})
        EXPECT_TRUE(QFile::exists(dataFolder + asset)) << asset;

    // The log is open for appending: a report follows the earlier run's line.
    catalogue->despatch(OP_SMS, TYPE_ERROR, "sms.db not exsit", "", 0);
    EXPECT_EQ(readLog(), QByteArray("earlier-\r\nsms.db not exsit-\r\n"));
    finishProcess(::testing::Test::HasFailure() ? 1 : 0);
}

void shutDownUnderReportsAndCheck()
{
    RunningApplication running = startApplication(*qApp);
    std::vector<std::thread> workers;
    for (int i = 0; i < WORKERS; ++i)
        workers.emplace_back([catalogue = running.catalogue, i] {
            for (;;) {
                // Half report as readers do; half call the stored callback
                // straight away, as a report that passed the exiting test
                // just before shutdown does.
                if (i % 2 == 0)
                    catalogue->despatch(OP_SMS, TYPE_MESSAGE, "line", "key", 0);
                else
                    catalogue->channel().notify_callback()(OP_SMS, TYPE_MESSAGE, 0, "line", "key");
            }
        });
    // Stop while the reports flow: once some have reached the log.
    testsupport::waitUntil([] { return !readLog().isEmpty(); }, std::chrono::seconds(5));
    auto catalogue = running.catalogue;

    stopApplication(running);

    EXPECT_TRUE(ShutdownGate::process().isClosed());
    EXPECT_TRUE(catalogue->channel().exiting());
    EXPECT_EQ(running.window, nullptr);
    // Released singletons are not made again by late callers, and a second
    // release does nothing.
    onDeviceEvent(1, "late-udid", 1, nullptr);
    EXPECT_EQ(PhoneCommunication::Instance(), nullptr);
    EXPECT_EQ(GlobalManager::Instance(), nullptr);
    PhoneCommunication::Release();
    GlobalManager::Release();

    const QByteArray atStop = readLog();
    EXPECT_FALSE(atStop.isEmpty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const QByteArray later = readLog();
    EXPECT_EQ(later, atStop);
    for (const QByteArray &line : later.split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line, "line-key\r");
        }
    }
    // The workers still run: the process must end without a crash.
    finishProcess(::testing::Test::HasFailure() ? 1 : 0);
}

// Under a file-size limit (ulimit -f) the program starts and exports: a
// write past the limit fails and is counted, as on a full disk.
void startUnderFileSizeLimitAndCheck()
{
    const rlim_t LIMIT = 1024;
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("large"), std::string(4 * LIMIT, 'x'));
    testsupport::writeFile(dir.file("small"), "fits");
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = LIMIT;
    ::setrlimit(RLIMIT_FSIZE, &limit);

    // The page assets are copied into the data folder; some pass the limit.
    RunningApplication running = startApplication(*qApp);
    ExportOutcome outcome;
    exportCopies(QString::fromStdString(dir.path()),
                 {{QString::fromStdString(dir.file("large")), "large copy"},
                  {QString::fromStdString(dir.file("small")), "small copy"}},
                 outcome);
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("large copy"))));
    finishProcess(::testing::Test::HasFailure() ? 1 : 0);
}

// The data folder is a link (the user keeps the settings elsewhere): the pages
// shown are written into it all the same, by its real path.
void startWithALinkedDataFolderAndCheck()
{
    testsupport::TempDir elsewhere;
    const QString configured = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir(configured).removeRecursively();
    QDir().mkpath(QFileInfo(configured).path());
    ASSERT_TRUE(QFile::link(QString::fromStdString(elsewhere.path()), configured));

    RunningApplication running = startApplication(*qApp);
    const QString dataFolder = GlobalManager::Instance()->getAppdataDir();
    EXPECT_EQ(dataFolder, QString::fromStdString(elsewhere.path()));
    output_file page;
    EXPECT_TRUE(page.open(dataFolder + "/web.html", QIODevice::WriteOnly) && page.commit());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(elsewhere.file("web.html"))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(elsewhere.file("css/style.css"))));
    finishProcess(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Startup, OnlyAttachAndDetachEventsReachTheController)
{
    qRegisterMetaType<std::string>("std::string");
    TavrinWindow window;
    QSignalSpy forwarded(PhoneCommunication::Instance(), &PhoneCommunication::add_or_remove_phone);
    for (int event : {1, 2, 0, 3, 100})
        onDeviceEvent(event, "udid-" + std::to_string(event), 1, nullptr);
    // Handled on the user-interface thread, after the callback returned.
    EXPECT_TRUE(forwarded.isEmpty());
    testsupport::waitUntilProcessingEvents([&forwarded] { return forwarded.size() >= 2; }, std::chrono::seconds(1));
    ASSERT_EQ(forwarded.size(), 2);
    EXPECT_EQ(forwarded[0][0].toInt(), 1);
    EXPECT_EQ(forwarded[0][1].value<std::string>(), "udid-1");
    EXPECT_EQ(forwarded[1][0].toInt(), 2);
    // The tests after this one start without the phone it attached.
    GlobalManager::Instance()->getDBHolder()->attachedUdids.clear();
}

TEST(StartupDeathTest, StartUpLeavesEveryPieceInPlaceBeforeTheEventLoop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUpAndCheck(), ::testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, ADataFolderThatIsALinkIsUsedByItsRealPath)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithALinkedDataFolderAndCheck(), ::testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, AFileSizeLimitFailsWritesInsteadOfEndingTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startUnderFileSizeLimitAndCheck(), ::testing::ExitedWithCode(0), "");
}

TEST(StartupDeathTest, ShutdownDropsLateReportsAndEndsWhileWorkersRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutDownUnderReportsAndCheck(), ::testing::ExitedWithCode(0), "");
}

} // namespace
