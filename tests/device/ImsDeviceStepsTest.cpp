#include "DeviceTestSupport.h"

#include <algorithm>

using devicetest::TestDevice;
using devicetest::UDID_A;
using devicetest::UDID_B;
using devicetest::WAIT;
using quelt::common::Incident;
using quelt::ims::ImsDevice;
using testsupport::FakePhone;

namespace {

const char SYNC_CANCEL[] = "com.apple.itunes-client.syncCancelRequest";
const char BACKUP_DOMAIN_CHANGED[] = "com.apple.mobile.backup.domain_changed";
// The notifications a device backup observes.
const unsigned int BACKUP_MASK = ImsDevice::NOTIFY_SYNC_CANCEL_REQUEST | ImsDevice::NOTIFY_SYNC_SUSPEND_REQUEST |
                                 ImsDevice::NOTIFY_SYNC_RESUME_REQUEST | ImsDevice::NOTIFY_BACKUP_DOMAIN_CHANGED;

std::vector<std::string> observed(const FakePhone &phone)
{
    std::vector<std::string> names;
    for (const std::string &event : phone.events()) {
        if (event.rfind("observe ", 0) == 0)
            names.push_back(event.substr(8));
    }
    return names;
}

} // namespace

using ImsDeviceSteps = devicetest::AttachedPhone;

TEST_F(ImsDeviceSteps, OpenEveryClientInTurnAndResetReleasesThem)
{
    connect();
    incident = Incident(-1, "stale");
    device.setupNotificationsServiceOnDevice(BACKUP_MASK, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    incident = Incident(-1, "stale");
    device.startAfcServiceOnDevice(incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_NE(device.afcClient(), nullptr);

    ASSERT_TRUE(phone.waitForEvent(std::string("observe ") + BACKUP_DOMAIN_CHANGED, WAIT));
    EXPECT_EQ(observed(phone), (std::vector<std::string>{SYNC_CANCEL, "com.apple.itunes-client.syncSuspendRequest",
                                                         "com.apple.itunes-client.syncResumeRequest",
                                                         BACKUP_DOMAIN_CHANGED}));
    auto events = phone.events();
    auto proxyStart = std::find(events.begin(), events.end(), "start com.apple.mobile.notification_proxy");
    auto afcStart = std::find(events.begin(), events.end(), "start com.apple.afc");
    EXPECT_LT(proxyStart, afcStart);
    EXPECT_NE(afcStart, events.end());

    device.cancel();
    device.reset(incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(device.deviceHandle(), nullptr);
    EXPECT_EQ(device.lockdownClient(), nullptr);
    EXPECT_EQ(device.proxyClient(), nullptr);
    EXPECT_EQ(device.afcClient(), nullptr);
    EXPECT_FALSE(device.isCancelled());
}

TEST_F(ImsDeviceSteps, SyncCancelFromThePhoneCancelsAndResetClearsIt)
{
    connect();
    device.setupNotificationsServiceOnDevice(BACKUP_MASK, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    ASSERT_TRUE(phone.waitForEvent(std::string("observe ") + BACKUP_DOMAIN_CHANGED, WAIT));

    phone.relayNotification(SYNC_CANCEL);
    ASSERT_TRUE(devicetest::eventually([&] { return device.isCancelled(); }));
    EXPECT_EQ(device.flags(), ImsDevice::NOTIFY_SYNC_CANCEL_REQUEST);

    device.reset(incident);
    EXPECT_FALSE(device.isCancelled());
    EXPECT_EQ(device.flags(), 0u);
}

TEST_F(ImsDeviceSteps, FailuresCarryTheLibraryText)
{
    TestDevice absent(UDID_B);
    absent.initDevice(incident);
    EXPECT_EQ(incident.getFilename(), "src/ImsDevice");
    EXPECT_EQ(incident.getFunctionName(), "initDevice");
    EXPECT_EQ(incident.getCode(), Incident::FAIL_GENERAL);
    EXPECT_EQ(incident.getMessage(), "未发现设备");

    incident.reset();
    device.setupNotificationsServiceOnDevice(BACKUP_MASK, incident);
    EXPECT_EQ(incident.getFunctionName(), "setupNotificationsServiceOnDevice");
    EXPECT_EQ(incident.getMessage(), "无效参数");

    phone.refuseConnections(true);
    incident.reset();
    device.initDevice(incident);
    device.connectToLockdowndService(incident);
    EXPECT_EQ(incident.getFunctionName(), "connectToLockdowndService");
    EXPECT_EQ(incident.getMessage(), "MUX错误");
    device.reset(incident);
    EXPECT_TRUE(incident.succeeded());
}

TEST_F(ImsDeviceSteps, ResetOfAnUnopenedObjectSucceedsAndClearsTheCancel)
{
    device.cancel();
    EXPECT_TRUE(device.isCancelled());
    incident = Incident(-1, "stale");
    device.reset(incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_FALSE(device.isCancelled());
}

TEST(ImsDeviceNotifications, EachNameSetsItsOwnBit)
{
    const struct {
        const char *name;
        uint32_t flags;
        bool cancels;
    } cases[] = {
        {SYNC_CANCEL, 0x1, true},
        {"com.apple.itunes-client.syncResumeRequest", 0x4, false},
        {"com.apple.mobile.lockdown.trusted_host_attached", 0x40, false},
        {BACKUP_DOMAIN_CHANGED, 0x4000, false},
        {"com.apple.AddressBook.PreferenceChanged", 0x200000, false},
        {"com.apple.mobile.backup.domain_changed.", 0, false},
        {"COM.APPLE.LANGUAGE.CHANGED", 0, false},
        {"", 0, false},
    };
    for (const auto &c : cases) {
        TestDevice device(UDID_A);
        ImsDevice::notifyCallback(c.name, &device);
        EXPECT_EQ(device.flags(), c.flags) << c.name;
        EXPECT_EQ(device.isCancelled(), c.cancels) << c.name;
    }
}

TEST(ImsDeviceNotifications, FlagsAccumulateAndAnUnhookedCallbackIsIgnored)
{
    TestDevice device(UDID_A);
    ImsDevice::notifyCallback("com.apple.language.changed", &device);
    ImsDevice::notifyCallback("com.apple.mobile.lockdown.host_detached", &device);
    ImsDevice::notifyCallback(SYNC_CANCEL, nullptr);
    ImsDevice::notifyCallback(nullptr, &device);
    EXPECT_EQ(device.flags(), 0x100000u | 0x80u);
    EXPECT_FALSE(device.isCancelled());
}
