// The fake phone through the real device library into the program's objects:
// a program of its own, since the phone must exist before the library's first
// call in the process.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <plist/plist.h>

#include "EventHandler.h"
#include "FakeBackupLink.h"
#include "FakePhone.h"
#include "GlobalManager.h"
#include "MsgDialogAnswer.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "ImsDevice.h"
#include "PhoneCommunication.h"
#include "QtWaitUntil.h"
#include "ReportLog.h"
#include "Startup.h"
#include "TavrinWindow.h"
#include "backup_manage.h"

namespace {

const int WAIT_MS = 10000;

template <typename Done>
bool waitUntil(Done done, int limitMs = WAIT_MS)
{
    return testsupport::waitUntilProcessingEvents(done, std::chrono::milliseconds(limitMs));
}

bool showsText(QWidget *page, const QString &text)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

class PhoneFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        phone = new testsupport::FakePhone("00008030-phoneflow");
        QDir().mkpath(GlobalManager::Instance()->getAppdataDir());
        window = new TavrinWindow;
        window->show();
        PhoneCommunication::Instance()->Init();
        reportLogFile()->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        quelt::ims::ImsDevice::staticInitializer();
        quelt::ims::ImsDevice::registerDeviceEventCallback(onDeviceEvent, nullptr);
        ASSERT_TRUE(testsupport::FakePhone::waitForListener(std::chrono::milliseconds(WAIT_MS)));
    }
    static void TearDownTestSuite()
    {
        quelt::ims::ImsDevice::clearDeviceEventCallbacks();
        delete window;
        delete phone;
    }
    // Whatever a test ended with, the next starts as the user finds the
    // program: the phone unplugged, no results shown, the watchdog at its
    // own interval.
    void TearDown() override
    {
        phone->refuseConnections(false);
        phone->detach();
        EXPECT_TRUE(waitUntil([] { return store()->attachedUdids.empty(); }));
        if (PhoneCommunication::Instance()->resultsShown()) {
            MsgDialogAnswer confirm(MsgDialogAnswer::OK);
            GlobalManager::Instance()->getEventHandler()->retMainUI();
        }
        PhoneCommunication::Instance()->setWatchdogInterval(PhoneCommunication::BACKUP_WATCHDOG_MS);
    }
    static DBHolder *store() { return GlobalManager::Instance()->getDBHolder(); }

    static testsupport::FakePhone *phone;
    static TavrinWindow *window;
};

testsupport::FakePhone *PhoneFlow::phone = nullptr;
TavrinWindow *PhoneFlow::window = nullptr;

TEST_F(PhoneFlow, AnAttachedPhoneIsNamedAndItsDetachReturnsToTheConnectPage)
{
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_CONNECT);
    phone->attach();
    ASSERT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_CONNECTED; }));
    QWidget *connected = window->getBottomPage(TavrinWindow::PAGE_CONNECTED);
    EXPECT_TRUE(waitUntil([connected] { return showsText(connected, "Fake iPhone"); }));
    EXPECT_TRUE(showsText(connected, "设备已连接"));
    EXPECT_EQ(store()->attachedUdids.count(phone->udid()), 1u);

    phone->detach();
    ASSERT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_CONNECT; }));
    EXPECT_TRUE(store()->attachedUdids.empty());
}

TEST_F(PhoneFlow, APhoneWhoseValuesCannotBeReadLeadsToTheTipPage)
{
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_CONNECT);
    phone->refuseConnections(true);
    phone->attach();
    EXPECT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_TIP; }));
    ASSERT_FALSE(store()->phoneList.empty());
    EXPECT_FALSE(store()->phoneList.front().info_ok);
    phone->detach();
    phone->refuseConnections(false);
    EXPECT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_CONNECT; }));
}

TEST_F(PhoneFlow, ADeviceBackupRunsAndTheNewBackupIsScannedAndShown)
{
    testsupport::installBackupScript(*phone, [](testsupport::FakeBackupLink &link) {
        testsupport::playSmallBackup(link, "00008030-phoneflow");
    });
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_CONNECT);
    phone->attach();
    ASSERT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_CONNECTED; }));
    QSignalSpy reports(PhoneCommunication::Instance(), &PhoneCommunication::despatch_callback_signal);
    window->connectedPage()->startRecovery();
    EXPECT_TRUE(PhoneCommunication::Instance()->deviceBackupRuns());
    ASSERT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_RESULTS; }));
    EXPECT_FALSE(PhoneCommunication::Instance()->deviceBackupRuns());
    const QString folder = QDir(GlobalManager::Instance()->getAppdataDir() + "/" + QString::fromStdString(phone->udid()))
                               .absolutePath();
    EXPECT_EQ(GlobalManager::Instance()->getDetailDB()->currentBackupKey(), folder);
    ASSERT_TRUE(waitUntil([] { return GlobalManager::Instance()->getMainDialog()->detailFullHeight; }));
    EXPECT_EQ(store()->messageItems.size(), 1u);
    bool progressed = false;
    for (const QList<QVariant> &report : reports)
        progressed = progressed || (report[0].toInt() == 0 && report[1].toInt() == 0 && report[2].toDouble() > 0);
    EXPECT_TRUE(progressed);
}

TEST_F(PhoneFlow, AStalledBackupIsCancelledByTheWatchdogAndShowsTheFailureNotice)
{
    const std::string udid = phone->udid();
    testsupport::installBackupScript(*phone, [udid](testsupport::FakeBackupLink &link) {
        // Some progress, then silence until the computer gives up.
        std::vector<testsupport::UploadFile> files = testsupport::smallBackupFiles(udid);
        files.resize(1);
        link.upload(files, 10.0, 1000);
        link.readStatus();
    });
    PhoneCommunication::Instance()->setWatchdogInterval(300);
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_CONNECT);
    phone->attach();
    ASSERT_TRUE(waitUntil([] { return window->getCurrentBottomPage() == TavrinWindow::PAGE_CONNECTED; }));
    MsgDialogAnswer answer(MsgDialogAnswer::OK);
    window->connectedPage()->startRecovery();
    ASSERT_TRUE(waitUntil([&answer] { return answer.answered(); }, 40000))
        << PhoneCommunication::Instance()->watchdogTimer();
    EXPECT_EQ(answer.text(), "扫描失败，连接被中断，请重新连接手机，或使用iTunes备份恢复！");
    EXPECT_FALSE(PhoneCommunication::Instance()->deviceBackupRuns());
    EXPECT_EQ(PhoneCommunication::Instance()->watchdogTimer(), 0);
}

} // namespace
