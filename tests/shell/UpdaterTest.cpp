#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include "GlobalManager.h"
#include "TavrinWindow.h"
#include "WorkingFolder.h"

namespace {

QString updater()
{
    return QCoreApplication::applicationDirPath() + "/QueltTechUpdate.exe";
}

TEST(Updater, ArgumentCarriesTheProcessIdAndATrailingComma)
{
    EXPECT_EQ(TavrinWindow::updaterArgument(812), "software_name=loomfix,parent_process=812,");
}

TEST(Updater, StandInAcceptsOnlyTheArgumentOfTheWindow)
{
    const struct {
        QStringList arguments;
        int code;
    } cases[] = {
        {{TavrinWindow::updaterArgument(812)}, 0},
        {{}, 2},
        {{TavrinWindow::updaterArgument(812), "more"}, 2},
        {{"software_name=loomfix,parent_process=812"}, 2},
        {{"software_name=loomfix,parent_process=pid,"}, 2},
    };
    for (const auto &c : cases) {
        QProcess process;
        process.start(updater(), c.arguments);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), c.code) << c.arguments.join(' ').toStdString();
    }
}

QString recordedPid()
{
    QSettings settings(WorkingFolder::file("Set.ini"), QSettings::IniFormat);
    settings.setIniCodec("GBK");
    return settings.value("/Update/pid").toString();
}

// Fires the window's start timer at once instead of two seconds later.
void fireStartTimer(TavrinWindow &window)
{
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&window);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers.front().interval, 2000);
    QTimerEvent event(timers.front().timerId);
    QCoreApplication::sendEvent(&window, &event);
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&window).isEmpty());
}

TEST(Updater, StartTimerLaunchesItOnceAndRecordsItsPidInTheWorkingFolder)
{
    // A scan moves the process into a backup folder; Set.ini stays put.
    QTemporaryDir elsewhere;
    const QString started = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    {
        TavrinWindow window;
        fireStartTimer(window);
        const qint64 pid = recordedPid().toLongLong();
        EXPECT_GT(pid, 0);
        EXPECT_NE(pid, QCoreApplication::applicationPid());
        // The stand-in accepted the window's argument.
        auto *updater = window.findChild<QProcess *>();
        ASSERT_NE(updater, nullptr);
        ASSERT_TRUE(updater->waitForFinished(5000));
        EXPECT_EQ(updater->exitCode(), 0);
    }
    EXPECT_FALSE(QFile::exists(elsewhere.filePath("Set.ini")));
    QDir::setCurrent(started);
}

TEST(Updater, MissingProgramRecordsPidZero)
{
    GlobalManager *global = GlobalManager::Instance();
    const QString applicationFolder = global->getCurrentDir();
    QTemporaryDir empty;
    global->setCurrentDir(empty.path());
    {
        TavrinWindow window;
        fireStartTimer(window);
    }
    global->setCurrentDir(applicationFolder);
    EXPECT_EQ(recordedPid(), "0");
}

} // namespace
