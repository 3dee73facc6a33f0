#include "DeviceTestSupport.h"

#include <set>

using devicetest::UDID_A;
using devicetest::UDID_B;
using quelt::common::Incident;
using quelt::ims::ImsDevice;
using testsupport::FakePhone;

TEST(ImsDeviceList, ListsTheAttachedPhonesSorted)
{
    FakePhone second(UDID_B);
    FakePhone first(UDID_A);
    Incident incident(-1, "stale");
    EXPECT_TRUE(ImsDevice::listDevices(incident).empty());
    EXPECT_TRUE(incident.succeeded());

    second.attach();
    first.attach();
    EXPECT_EQ(ImsDevice::listDevices(incident), (std::set<std::string>{UDID_A, UDID_B}));
    EXPECT_TRUE(incident.succeeded());

    first.detach();
    EXPECT_EQ(ImsDevice::listDevices(incident), std::set<std::string>{UDID_B});
}

TEST(ImsDeviceList, ReadsNameAndTrustedHostAsText)
{
    FakePhone phone(UDID_A);
    phone.attach();
    phone.setValue("", "DeviceName", plist_new_string("张三的 iPhone"));
    const struct {
        plist_t value;
        const char *text;
    } cases[] = {
        {plist_new_bool(1), "1"},
        {plist_new_bool(0), "0"},
        {plist_new_uint(7), "7"},
        {plist_new_real(1.5), "1.500000"},
        {plist_new_string("yes"), "yes"},
    };
    for (const auto &c : cases) {
        phone.setValue("", "TrustedHostAttached", c.value);
        Incident incident;
        auto info = ImsDevice::listDeviceInfo(UDID_A, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(info, (std::map<std::string, std::string>{{"DeviceName", "张三的 iPhone"},
                                                            {"TrustedHostAttached", c.text}}));
    }
}

TEST(ImsDeviceList, ValueOfAnUnsupportedTypeFailsTheRead)
{
    FakePhone phone(UDID_A);
    phone.attach();
    phone.setValue("", "TrustedHostAttached", plist_new_data("x", 1));
    Incident incident;
    auto info = ImsDevice::listDeviceInfo(UDID_A, incident);
    EXPECT_EQ(incident.getMessage(), "TrustedHostAttached: type[7] not supported!");
    EXPECT_EQ(info, (std::map<std::string, std::string>{{"DeviceName", "Fake iPhone"}}));

    phone.setValue("", "DeviceName", nullptr);
    incident.reset();
    info = ImsDevice::listDeviceInfo(UDID_A, incident);
    EXPECT_TRUE(info.empty());
    EXPECT_EQ(incident.getCode(), Incident::FAIL_GENERAL);
    EXPECT_EQ(incident.getFilename(), "src/ImsDevice");
    EXPECT_EQ(incident.getFunctionName(), "extractAttributeFromDict");
    EXPECT_EQ(incident.getMessage(), "DeviceName: type[10] not supported!");
}

TEST(ImsDeviceList, UnreadableDeviceIsReportedWithTheLibraryText)
{
    FakePhone phone(UDID_A);
    phone.attach();
    phone.refuseConnections(true);
    Incident incident;
    EXPECT_TRUE(ImsDevice::listDeviceInfo(UDID_A, incident).empty());
    EXPECT_EQ(incident.getFunctionName(), "listDeviceInfo");
    EXPECT_EQ(incident.getMessage(), "MUX错误");

    incident.reset();
    EXPECT_TRUE(ImsDevice::listDeviceInfo(UDID_B, incident).empty());
    EXPECT_EQ(incident.getFilename(), "src/ImsDevice");
    EXPECT_EQ(incident.getMessage(), "未发现设备");
}
