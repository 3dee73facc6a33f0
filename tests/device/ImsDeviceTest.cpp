#include "FakePhone.h"
#include "ImsDevice.h"

#include <gtest/gtest.h>

using quelt::common::Incident;
using quelt::ims::ImsDevice;
using testsupport::FakePhone;

TEST(ImsDeviceSmoke, ListAndInfo)
{
    FakePhone phone("0123456789abcdef0123456789abcdef01234567");
    Incident incident;
    EXPECT_TRUE(ImsDevice::listDevices(incident).empty());
    phone.attach();
    auto devices = ImsDevice::listDevices(incident);
    ASSERT_EQ(devices.size(), 1u);
    auto info = ImsDevice::listDeviceInfo(phone.udid(), incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(info["DeviceName"], "Fake iPhone");
    EXPECT_EQ(info["TrustedHostAttached"], "1");
}
