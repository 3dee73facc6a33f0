#include <vector>

#include "../DeviceTestSupport.h"
#include "backup_manage.h"

static bool operator==(const phone_info &a, const phone_info &b)
{
    return a.udid == b.udid && a.info_ok == b.info_ok && a.device_name == b.device_name &&
           a.error_text == b.error_text;
}

static void PrintTo(const phone_info &p, std::ostream *os)
{
    *os << "{" << p.udid << ", " << p.info_ok << ", " << p.device_name << ", " << p.error_text << "}";
}

namespace {

using commom::details::backup_manage;
using devicetest::UDID_A;
using devicetest::UDID_B;
using quelt::common::Incident;
using quelt::ims::ImsDevice;
using testsupport::FakePhone;

std::shared_ptr<backup_manage> catalogue()
{
    return commom::utils::singleton<backup_manage>::instance_ptr();
}

TEST(CatalogueDevices, ListsEveryConnectedDeviceAfterWhatTheListHeld)
{
    FakePhone unreadable(UDID_A);
    FakePhone named(UDID_B);
    const phone_info earlier{"earlier", true, "kept", ""};
    std::vector<phone_info> devices{earlier};
    catalogue()->ims_list_devices(devices);
    EXPECT_EQ(std::vector<phone_info>{earlier}, devices) << "no device connected";

    unreadable.attach();
    named.attach();
    unreadable.refuseConnections(true);
    named.setValue("", "DeviceName", plist_new_string("张三的 iPhone"));
    Incident refused;
    ImsDevice::listDeviceInfo(UDID_A, refused);
    ASSERT_FALSE(refused.succeeded());

    catalogue()->ims_list_devices(devices);
    EXPECT_EQ((std::vector<phone_info>{earlier,
                                       {UDID_A, false, "", refused.toString("; ")},
                                       {UDID_B, true, "张三的 iPhone", ""}}),
              devices);
}

TEST(CatalogueDevices, DeviceEventsReachTheCallbackWithItsKey)
{
    FakePhone phone(UDID_A);
    auto log = std::make_shared<devicetest::EventLog>();
    int key = 0;
    catalogue()->init_imsdevice(
        [log, &key](int event, const std::string &udid, int, void *passedKey) {
            if (udid == UDID_A)
                log->add(std::to_string(event) + (passedKey == &key ? " key" : " other"));
        },
        &key);
    ASSERT_TRUE(FakePhone::waitForListener(devicetest::WAIT));
    phone.attach();
    ASSERT_TRUE(log->waitForSize(1));
    phone.detach();
    ASSERT_TRUE(log->waitForSize(2));
    ImsDevice::clearDeviceEventCallbacks();
    EXPECT_EQ((std::vector<std::string>{"1 key", "2 key"}), log->get());
}

} // namespace
