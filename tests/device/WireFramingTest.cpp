// The raw framing of the file transfer on a backup service connection to the
// fake phone: block headers, blocks written to a file or dropped.
#include "BackupTestSupport.h"
#include "ImsHandles.h"
#include "ImsWireFraming.h"
#include "TempDir.h"

#include <libimobiledevice/mobilebackup2.h>

#include <cstdio>
#include <string>

using quelt::common::Incident;
using testsupport::FakeBackupLink;
namespace ims = quelt::ims;
namespace wire = quelt::ims::wire;

namespace {

// A backup service client of a fresh fake phone. Once the client asks for a
// backup, the phone sends the given bytes, then reads what the client sends.
class ServiceClient {
public:
    ServiceClient() = default;
    ~ServiceClient()
    {
        if (client != nullptr)
            mobilebackup2_client_free(client);
    }
    ServiceClient(const ServiceClient &) = delete;
    ServiceClient &operator=(const ServiceClient &) = delete;

    void connect(const std::string &bytes, size_t toRead = 0)
    {
        phone.attach();
        testsupport::installBackupScript(phone, [this, bytes, toRead](FakeBackupLink &link) {
            link.raw(bytes);
            link.readRaw(fromClient, toRead);
        });
        idevice_t opened = nullptr;
        ASSERT_EQ(idevice_new(&opened, udid.c_str()), IDEVICE_E_SUCCESS);
        device.reset(opened);
        lockdownd_client_t connected = nullptr;
        ASSERT_EQ(lockdownd_client_new_with_handshake(device.get(), &connected, "test"), LOCKDOWN_E_SUCCESS);
        ims::LockdowndClientOwner lockdown(connected);
        lockdownd_service_descriptor_t started = nullptr;
        ASSERT_EQ(lockdownd_start_service(lockdown.get(), MOBILEBACKUP2_SERVICE_NAME, &started), LOCKDOWN_E_SUCCESS);
        const ims::ServiceDescriptorOwner descriptor(started);
        ASSERT_EQ(mobilebackup2_client_new(device.get(), descriptor.get(), &client), MOBILEBACKUP2_E_SUCCESS);
        double versions[] = {2.0, 2.1};
        double remote = 0;
        ASSERT_EQ(mobilebackup2_version_exchange(client, versions, 2, &remote), MOBILEBACKUP2_E_SUCCESS);
        ASSERT_EQ(mobilebackup2_send_request(client, "Backup", udid.c_str(), udid.c_str(), nullptr),
                  MOBILEBACKUP2_E_SUCCESS);
    }

    const std::string udid = devicetest::freshUdid();
    testsupport::FakePhone phone{udid};
    ims::DeviceOwner device;
    mobilebackup2_client_t client = nullptr;
    std::string fromClient;
};

TEST(WireFraming, ALengthOfZeroEndsTheListOnlyAfterData)
{
    const struct {
        const char *name;
        wire::HeaderPosition position;
        std::string bytes;
        uint32_t length;
        uint8_t code;
        uint8_t lastCode;
    } cases[] = {
        {"data block", wire::HeaderPosition::FIRST_OF_FILE, FakeBackupLink::be32(6) + "\x0C", 6, 0x0C, 0x0B},
        {"empty first block", wire::HeaderPosition::FIRST_OF_FILE, FakeBackupLink::be32(0) + '\0', 0, 0x00, 0x0B},
        {"end of the list", wire::HeaderPosition::AFTER_DATA, FakeBackupLink::be32(0), 0, 0x0B, 0x06},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceClient run;
        ASSERT_NO_FATAL_FAILURE(run.connect(c.bytes));
        uint32_t length = 99;
        uint8_t code = 0x0B;
        uint8_t lastCode = 0x06;
        Incident incident;
        wire::receiveDataLengthAndCodeFromDevice(run.client, c.position, length, code, lastCode, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(lastCode, c.lastCode);
    }
}

// Longer than one receive: the block arrives whole, and a dropped block
// leaves the stream at the next header.
TEST(WireFraming, ABlockIsReceivedWholeIntoItsFileOrDropped)
{
    ServiceClient link;
    std::string payload(wire::CHUNK + 100, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i % 251);
    ASSERT_NO_FATAL_FAILURE(link.connect(payload + payload + FakeBackupLink::block(wire::CODE_SUCCESS, "")));
    testsupport::TempDir dir;
    Incident incident;
    {
        ims::FileOwner file(std::fopen(dir.file("block").c_str(), "wb"));
        ASSERT_TRUE(file);
        wire::receiveBlockDataFromDevice(link.client, static_cast<uint32_t>(payload.size()), file.get(), incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    }
    EXPECT_EQ(testsupport::readFile(dir.file("block")), payload);

    wire::receiveBlockDataFromDevice(link.client, static_cast<uint32_t>(payload.size()), nullptr, incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    uint32_t length = 0;
    uint8_t code = wire::CODE_FILE_DATA;
    uint8_t lastCode = 0;
    wire::receiveDataLengthAndCodeFromDevice(link.client, wire::HeaderPosition::AFTER_DATA, length, code, lastCode,
                                             incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(length, wire::CODE_BYTES);
    EXPECT_EQ(code, wire::CODE_SUCCESS);
    EXPECT_EQ(lastCode, wire::CODE_FILE_DATA);
}

TEST(WireFraming, AHeaderGoesOutAsItsLengthBigEndianAndItsCode)
{
    ServiceClient link;
    ASSERT_NO_FATAL_FAILURE(link.connect("", wire::HEADER_BYTES));
    const std::string header = wire::blockHeader(0x01020304, wire::CODE_ERROR_LOCAL);
    Incident incident;
    ASSERT_TRUE(wire::sendRaw(link.client, header.data(), wire::HEADER_BYTES, "short", "test", 0, incident));
    ASSERT_TRUE(link.phone.waitForEvent("backup script done", devicetest::WAIT));
    EXPECT_EQ(link.fromClient, std::string("\x01\x02\x03\x04\x06", 5));
}

} // namespace
