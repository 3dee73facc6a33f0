#include "DeviceTestSupport.h"

using devicetest::EventLog;
using devicetest::TestDevice;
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

    // Udids of this test alone, so that a late event of an earlier test in
    // the same process is told apart.
    static std::string freshUdid()
    {
        static int count = 0;
        return "00008020-0000EEEE" + std::to_string(10000000 + ++count);
    }
    // Holds copies, because a late event may still arrive after the test.
    std::function<bool(const std::string &)> ours() const
    {
        return [a = udidA, b = udidB](const std::string &udid) { return udid == a || udid == b; };
    }

    // A callback that writes "<tag> <event> <udid> <connection type> <key>"
    // for the events of this test's phones.
    void registerLogging(const std::shared_ptr<EventLog> &log, const std::string &tag, void *key) const
    {
        ImsDevice::registerDeviceEventCallback(
            [ours = ours(), log, tag](int event, const std::string &udid, int connectionType, void *passedKey) {
                if (ours(udid))
                    log->add(tag + " " + std::to_string(event) + " " + udid + " " +
                             std::to_string(connectionType) + (passedKey == nullptr ? " null" : " key"));
            },
            key);
    }

    const std::string udidA = freshUdid();
    const std::string udidB = freshUdid();
    FakePhone phone{udidA};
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
                              std::string("first 1 ") + udidA + " 1 key",
                              std::string("second 1 ") + udidA + " 1 null",
                              std::string("first 2 ") + udidA + " 1 key",
                              std::string("second 2 ") + udidA + " 1 null",
                          }));
}

TEST_F(ImsDeviceEvents, RemovalTellsTheRegisteredObjectFirst)
{
    TestDevice device(udidA, log);
    registerLogging(log, "app", nullptr);
    phone.attach();
    ASSERT_TRUE(log->waitForSize(1));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(3));
    EXPECT_EQ(log->get(), (std::vector<std::string>{
                              std::string("app 1 ") + udidA + " 1 null",
                              "removed device",
                              std::string("app 2 ") + udidA + " 1 null",
                          }));
}

TEST_F(ImsDeviceEvents, DetachOfAnotherDeviceReachesOnlyTheCallbacks)
{
    FakePhone other(udidB);
    TestDevice device(udidA, log);
    registerLogging(log, "app", nullptr);
    other.attach();
    other.detach();
    ASSERT_TRUE(log->waitForSize(2));
    EXPECT_EQ(log->get(), (std::vector<std::string>{std::string("app 1 ") + udidB + " 1 null",
                                                    std::string("app 2 ") + udidB + " 1 null"}));
}

TEST_F(ImsDeviceEvents, SecondObjectOfAUdidNeverTakesOrDropsTheFirstOnesEntry)
{
    TestDevice first(udidA, log, "first");
    {
        TestDevice second(udidA, log, "second");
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
        TestDevice device(udidA, log);
    }
    phone.attach();
    phone.detach();
    ASSERT_TRUE(log->waitForSize(2));
    EXPECT_EQ(log->get().back(), std::string("app 2 ") + udidA + " 1 null");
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
    EXPECT_EQ(log->get(), (std::vector<std::string>{std::string("kept 1 ") + udidA + " 1 null",
                                                    std::string("kept 2 ") + udidA + " 1 null"}));
}

TEST_F(ImsDeviceEvents, CallbackMayRegisterAnotherCallback)
{
    auto inner = log;
    ImsDevice::registerDeviceEventCallback(
        [ours = ours(), inner, this](int event, const std::string &udid, int, void *) {
            if (!ours(udid))
                return;
            inner->add("outer " + std::to_string(event));
            if (event == 1)
                registerLogging(inner, "inner", nullptr);
        },
        nullptr);
    phone.attach();
    ASSERT_TRUE(log->waitForSize(1));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(3));
    EXPECT_EQ(log->get(), (std::vector<std::string>{"outer 1", "outer 2", std::string("inner 2 ") + udidA + " 1 null"}));
}
