#include "DeviceTestSupport.h"

using devicetest::EventLog;
using devicetest::TestDevice;
using devicetest::UDID_A;
using devicetest::UDID_B;
using quelt::ims::ImsDevice;
using testsupport::FakePhone;

namespace {

class ImsDeviceEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImsDevice::clearDeviceEventCallbacks();
        devicetest::subscribeToDeviceEvents();
    }
    void TearDown() override { ImsDevice::clearDeviceEventCallbacks(); }

    // A callback that writes "<tag> <event> <udid> <connection type> <key>".
    static void registerLogging(const std::shared_ptr<EventLog> &log, const std::string &tag, void *key)
    {
        ImsDevice::registerDeviceEventCallback(
            [log, tag](int event, const std::string &udid, int connectionType, void *passedKey) {
                log->add(tag + " " + std::to_string(event) + " " + udid + " " + std::to_string(connectionType) +
                         (passedKey == nullptr ? " null" : " key"));
            },
            key);
    }

    FakePhone phone{UDID_A};
    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

} // namespace

TEST_F(ImsDeviceEvents, AttachAndDetachReachEveryCallbackWithItsKey)
{
    int key = 0;
    registerLogging(log, "first", &key);
    registerLogging(log, "second", nullptr);
    phone.attach();
    ASSERT_TRUE(log->waitForSize(2));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(4));
    EXPECT_EQ(log->get(), (std::vector<std::string>{
                              std::string("first 1 ") + UDID_A + " 1 key",
                              std::string("second 1 ") + UDID_A + " 1 null",
                              std::string("first 2 ") + UDID_A + " 1 key",
                              std::string("second 2 ") + UDID_A + " 1 null",
                          }));
}

TEST_F(ImsDeviceEvents, RemovalTellsTheRegisteredObjectFirst)
{
    TestDevice device(UDID_A, log);
    registerLogging(log, "app", nullptr);
    phone.attach();
    ASSERT_TRUE(log->waitForSize(1));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(3));
    EXPECT_EQ(log->get(), (std::vector<std::string>{
                              std::string("app 1 ") + UDID_A + " 1 null",
                              "removed device",
                              std::string("app 2 ") + UDID_A + " 1 null",
                          }));
}

TEST_F(ImsDeviceEvents, DetachOfAnotherDeviceReachesOnlyTheCallbacks)
{
    FakePhone other(UDID_B);
    TestDevice device(UDID_A, log);
    registerLogging(log, "app", nullptr);
    other.attach();
    other.detach();
    ASSERT_TRUE(log->waitForSize(2));
    EXPECT_EQ(log->get(), (std::vector<std::string>{std::string("app 1 ") + UDID_B + " 1 null",
                                                    std::string("app 2 ") + UDID_B + " 1 null"}));
}

TEST_F(ImsDeviceEvents, SecondObjectOfAUdidNeverTakesOrDropsTheFirstOnesEntry)
{
    TestDevice first(UDID_A, log, "first");
    {
        TestDevice second(UDID_A, log, "second");
    }
    registerLogging(log, "app", nullptr);
    phone.attach();
    phone.detach();
    ASSERT_TRUE(log->waitForSize(3));
    EXPECT_EQ(log->get()[1], "removed first");
}

TEST_F(ImsDeviceEvents, DestroyedObjectIsNoLongerTold)
{
    registerLogging(log, "app", nullptr);
    {
        TestDevice device(UDID_A, log);
    }
    phone.attach();
    phone.detach();
    ASSERT_TRUE(log->waitForSize(2));
    EXPECT_EQ(log->get().back(), std::string("app 2 ") + UDID_A + " 1 null");
}

TEST_F(ImsDeviceEvents, ClearedCallbacksReceiveNothing)
{
    registerLogging(log, "cleared", nullptr);
    ImsDevice::clearDeviceEventCallbacks();
    registerLogging(log, "kept", nullptr);
    phone.attach();
    ASSERT_TRUE(log->waitForSize(1));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(2));
    EXPECT_EQ(log->get(), (std::vector<std::string>{std::string("kept 1 ") + UDID_A + " 1 null",
                                                    std::string("kept 2 ") + UDID_A + " 1 null"}));
}

TEST_F(ImsDeviceEvents, CallbackMayRegisterAnotherCallback)
{
    auto inner = log;
    ImsDevice::registerDeviceEventCallback(
        [inner](int event, const std::string &, int, void *) {
            inner->add("outer " + std::to_string(event));
            if (event == 1)
                registerLogging(inner, "inner", nullptr);
        },
        nullptr);
    phone.attach();
    ASSERT_TRUE(log->waitForSize(1));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(3));
    EXPECT_EQ(log->get(), (std::vector<std::string>{"outer 1", "outer 2", std::string("inner 2 ") + UDID_A + " 1 null"}));
}
