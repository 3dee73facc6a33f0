#include "DeviceTestSupport.h"

#include <libimobiledevice/afc.h>

#include <arpa/inet.h>

#include <cstring>

using devicetest::TestDevice;
using devicetest::UDID_A;
using devicetest::WAIT;
using quelt::common::Incident;
using testsupport::FakeConnection;
using testsupport::FakePhone;

namespace {

// A device object with lockdownd, notification proxy and AFC open.
class FakePhoneServices : public devicetest::AttachedPhone {
protected:
    void SetUp() override
    {
        AttachedPhone::SetUp();
        connect();
        device.setupNotificationsServiceOnDevice(0, incident);
        device.startAfcServiceOnDevice(incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    }

    std::map<std::string, std::string> fileInfo(const char *path, afc_error_t &result)
    {
        char **list = nullptr;
        result = afc_get_file_info(device.afcClient(), path, &list);
        std::map<std::string, std::string> info;
        for (int i = 0; list != nullptr && list[i] != nullptr && list[i + 1] != nullptr; i += 2)
            info[list[i]] = list[i + 1];
        afc_dictionary_free(list);
        return info;
    }

};

} // namespace

TEST_F(FakePhoneServices, AfcServesFilesAndTheSyncLock)
{
    phone.putFile("/Books/iBooksData2.plist", "0123456789");
    afc_error_t result;
    EXPECT_EQ(fileInfo("/Books/iBooksData2.plist", result)["st_size"], "10");
    EXPECT_EQ(result, AFC_E_SUCCESS);
    fileInfo("/iTunes_Control/iTunes/iTunesPrefs", result);
    EXPECT_EQ(result, AFC_E_OBJECT_NOT_FOUND);

    uint64_t handle = 0;
    ASSERT_EQ(afc_file_open(device.afcClient(), "/Books/iBooksData2.plist", AFC_FOPEN_RDONLY, &handle), AFC_E_SUCCESS);
    char buffer[16] = {};
    uint32_t count = 0;
    EXPECT_EQ(afc_file_read(device.afcClient(), handle, buffer, 4, &count), AFC_E_SUCCESS);
    EXPECT_EQ(std::string(buffer, count), "0123");
    EXPECT_EQ(afc_file_read(device.afcClient(), handle, buffer, sizeof buffer, &count), AFC_E_SUCCESS);
    EXPECT_EQ(std::string(buffer, count), "456789");
    EXPECT_EQ(afc_file_read(device.afcClient(), handle, buffer, sizeof buffer, &count), AFC_E_SUCCESS);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(afc_file_close(device.afcClient(), handle), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_open(device.afcClient(), "/missing", AFC_FOPEN_RDONLY, &handle), AFC_E_OBJECT_NOT_FOUND);

    phone.setLockReplies({AFC_E_OP_WOULD_BLOCK, AFC_E_OP_WOULD_BLOCK});
    ASSERT_EQ(afc_file_open(device.afcClient(), "/com.apple.itunes.lock_sync", AFC_FOPEN_RW, &handle), AFC_E_SUCCESS);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(afc_file_lock(device.afcClient(), handle, AFC_LOCK_EX), AFC_E_OP_WOULD_BLOCK);
    EXPECT_EQ(afc_file_lock(device.afcClient(), handle, AFC_LOCK_EX), AFC_E_OP_WOULD_BLOCK);
    EXPECT_EQ(afc_file_lock(device.afcClient(), handle, AFC_LOCK_EX), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_lock(device.afcClient(), handle, AFC_LOCK_UN), AFC_E_SUCCESS);
    EXPECT_EQ(afc_file_close(device.afcClient(), handle), AFC_E_SUCCESS);
    EXPECT_TRUE(phone.waitForEvent("afc lock 12", WAIT));
    EXPECT_TRUE(phone.waitForEvent("afc open /com.apple.itunes.lock_sync 2", WAIT));
}

TEST_F(FakePhoneServices, NotificationProxyRecordsPostsAndAnswersShutdown)
{
    EXPECT_EQ(np_post_notification(device.proxyClient(), "com.apple.itunes-mobdev.syncWillStart"), NP_E_SUCCESS);
    EXPECT_TRUE(phone.waitForEvent("post com.apple.itunes-mobdev.syncWillStart", WAIT));
    device.reset(incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
}

TEST_F(FakePhoneServices, AddedServiceRunsOnItsOwnConnection)
{
    phone.addService("com.example.echo", [](FakeConnection &connection) {
        plist_t message = connection.readPlist();
        connection.writePlist(message);
        plist_free(message);
    });
    lockdownd_service_descriptor_t service = nullptr;
    ASSERT_EQ(lockdownd_start_service_with_escrow_bag(device.lockdownClient(), "com.example.echo", &service),
              LOCKDOWN_E_SUCCESS);
    lockdownd_service_descriptor_t none = nullptr;
    EXPECT_EQ(lockdownd_start_service(device.lockdownClient(), "com.example.none", &none), LOCKDOWN_E_INVALID_SERVICE);
    lockdownd_service_descriptor_free(none);
    idevice_connection_t connection = nullptr;
    ASSERT_EQ(idevice_connect(device.deviceHandle(), service->port, &connection), IDEVICE_E_SUCCESS);
    const std::string xml = "<plist version=\"1.0\"><string>ping</string></plist>";
    const uint32_t length = htonl(static_cast<uint32_t>(xml.size()));
    const std::string frame = std::string(reinterpret_cast<const char *>(&length), 4) + xml;
    uint32_t count = 0;
    EXPECT_EQ(idevice_connection_send(connection, frame.data(), static_cast<uint32_t>(frame.size()), &count),
              IDEVICE_E_SUCCESS);
    std::string answer(256, '\0');
    uint32_t received = 0;
    while (received < 4 + 40) {
        ASSERT_EQ(idevice_connection_receive_timeout(connection, &answer[received], 256 - received, &count, 10000),
                  IDEVICE_E_SUCCESS);
        ASSERT_GT(count, 0u);
        received += count;
        if (answer.find("</plist>") != std::string::npos)
            break;
    }
    EXPECT_NE(answer.find("<string>ping</string>"), std::string::npos);
    idevice_disconnect(connection);
    lockdownd_service_descriptor_free(service);
}

using FakePhoneConnections = devicetest::AttachedPhone;

TEST_F(FakePhoneConnections, DetachCutsOpenServiceConnections)
{
    connect();
    phone.detach();
    plist_t value = nullptr;
    EXPECT_NE(lockdownd_get_value(device.lockdownClient(), nullptr, "DeviceName", &value), LOCKDOWN_E_SUCCESS);
    plist_free(value);
    phone.attach();
    incident.reset();
    device.reset(incident);
    device.initDevice(incident);
    device.connectToLockdowndService(incident);
    EXPECT_TRUE(incident.succeeded());
}
