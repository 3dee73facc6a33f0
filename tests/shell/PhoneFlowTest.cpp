// The fake phone through the real device library into the program's objects:
// a program of its own, since the phone must exist before the library's first
// call in the process.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <plist/plist.h>

#include "EventHandler.h"
#include "FakePhone.h"
#include "GlobalManager.h"
#include "ImsDevice.h"
#include "PhoneCommunication.h"
#include "Startup.h"
#include "TavrinWindow.h"
#include "backup_manage.h"

namespace {

const int WAIT_MS = 10000;

template <typename Done>
bool waitUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > WAIT_MS)
            return false;
        QTest::qWait(10);
    }
    return true;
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
        window = new TavrinWindow;
        window->show();
        PhoneCommunication::Instance()->Init();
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

} // namespace
