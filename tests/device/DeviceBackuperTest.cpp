#include "BackupTestSupport.h"
#include "SmsFixture.h"
#include "sms/SmsSeeker.h"

#include <algorithm>
#include <cctype>
#include <ctime>

using devicetest::readPlistFile;
using devicetest::WAIT;
using quelt::common::Incident;
using testsupport::FakeBackupLink;
using testsupport::LinkStatus;

namespace {

std::string stringValue(plist_t dict, const char *key)
{
    return testsupport::plistString(plist_dict_get_item(dict, key));
}

} // namespace

using DeviceBackup = devicetest::BackupRun;

TEST_F(DeviceBackup, SmallBackupLandsExactlyWithInfoPlistLogAndCallbacks)
{
    std::vector<LinkStatus> statuses;
    const std::time_t start = std::time(nullptr);
    runBackup([&](FakeBackupLink &link) { testsupport::playSmallBackup(link, udid, &statuses); });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");

    for (const auto &file : testsupport::smallBackupFiles(udid)) {
        std::string path = file.path.substr(udid.size() + 1);
        if (path == "Status.plist.tmp")
            path = "Status.plist";
        EXPECT_EQ(testsupport::readFile(backupPath(path)), file.content) << path;
    }
    EXPECT_FALSE(exists(backupPath("Status.plist.tmp")));

    // The received message database still holds the deleted message.
    quelt::sqlite::isms::SmsSeeker seeker(backupPath("3d/3d0d7e5fb2ce288813306e4d4636395e047a3d28"), "", nullptr);
    Incident seek;
    seeker.seek(2, seek);
    ASSERT_TRUE(seek.succeeded()) << seek.toString("; ");
    EXPECT_EQ(testsupport::queryRows(seeker.getTargetDb(), "SELECT content, obtainWay FROM ISMS_Message ORDER BY date"),
              (std::vector<std::string>{"See you at the station at nine|1", "This message was deleted on the phone|2",
                                        "Thanks, on my way|1"}));

    testsupport::PlistPtr info = readPlistFile(backupPath("Info.plist"));
    ASSERT_NE(info.get(), nullptr);
    EXPECT_EQ(stringValue(info.get(), "Device Name"), "Fake iPhone");
    EXPECT_EQ(stringValue(info.get(), "Display Name"), "Fake iPhone");
    EXPECT_EQ(stringValue(info.get(), "Serial Number"), "FAKESERIAL01");
    EXPECT_EQ(stringValue(info.get(), "Product Type"), "iPhone10,3");
    EXPECT_EQ(stringValue(info.get(), "Product Version"), "12.4");
    EXPECT_EQ(stringValue(info.get(), "Build Version"), "16G77");
    EXPECT_EQ(stringValue(info.get(), "GUID"), "---");
    EXPECT_EQ(stringValue(info.get(), "Target Identifier"), udid);
    EXPECT_EQ(stringValue(info.get(), "Target Type"), "Device");
    std::string upper = udid;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
    EXPECT_EQ(stringValue(info.get(), "Unique Identifier"), upper);
    EXPECT_NE(upper, udid);
    EXPECT_EQ(stringValue(info.get(), "iTunes Version"), "10.0.1");
    EXPECT_EQ(plist_dict_get_item(info.get(), "IMEI"), nullptr);
    EXPECT_EQ(plist_dict_get_item(info.get(), "Phone Number"), nullptr);
    EXPECT_EQ(plist_dict_get_size(plist_dict_get_item(info.get(), "iTunes Files")), 0u);
    EXPECT_EQ(stringValue(plist_dict_get_item(info.get(), "iTunes Settings"), "MinITunesVersion"), "10.0.1");
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(plist_dict_get_item(info.get(), "Last Backup Date"), &seconds, &microseconds);
    EXPECT_GE(seconds + 978307200, start);
    EXPECT_LE(seconds + 978307200, std::time(nullptr));

    ASSERT_EQ(statuses.size(), 6u);
    for (const LinkStatus &status : statuses)
        EXPECT_TRUE(status.received && status.code == 0) << status.code << " " << status.text;
    uint64_t freeSpace = 0;
    plist_get_uint_val(statuses[0].value.get(), &freeSpace);
    EXPECT_GT(freeSpace, 0u);
    EXPECT_EQ(plist_dict_get_size(statuses[1].value.get()), 1u);

    const std::vector<std::string> lines = logLines();
    const std::vector<std::string> expected = {
        "Connect to lockdownd service on device successful!",
        "Setup notifications service on device successful!",
        "Start AFC service on device successful!",
        "Start mobilebackup2 service on device successful!",
        "Lock 'com.apple.itunes.lock_sync' on device successful!",
        "Determine backup encryption successful!",
        "Check local backup path successful!",
        "Create 'info.plist' file successful!",
        "Send backup request to device successful!",
        "Start backup ...",
        "-Received 'DLMessageGetFreeDiskSpace' instruction.",
        "--Free space: " + std::to_string(freeSpace),
        "-Received 'DLContentsOfDirectory' instruction.",
        std::string("--Send [") + udid + "] content.",
        "-Received 'DLMessageCreateDirectory' instruction.",
        "-Received 'DLMessageUploadFiles' instruction.",
        "-Received 'DLMessageMoveFiles' or 'DLMessageMoveItems' instruction.",
        "--Moving 1 files",
        "-Received 'DLMessageRemoveFiles' or 'DLMessageRemoveItems' instruction.",
        "--Removing 1 files",
        "-Received 'DLMessageProcessMessage' instruction.",
    };
    EXPECT_EQ(lines, expected);

    ASSERT_EQ(run.messages.size(), 5u);
    EXPECT_EQ(run.messages[0], std::string("Init Device: ") + udid);
    EXPECT_EQ(run.messages[1].rfind("Started \"com.apple.mobilebackup2\": port ", 0), 0u) << run.messages[1];
    EXPECT_NE(run.messages[1].find(", SSL: DISABLE"), std::string::npos);
    EXPECT_EQ(run.messages[2], "Negotiated Protocol Version: 2.1");
    EXPECT_EQ(run.messages[3], "Backup Encryption: Unencrypted");
    EXPECT_EQ(run.messages[4], "Create Info.plist file");
    EXPECT_EQ(run.overall, (std::vector<double>{50.0, 90.0, 95.0}));
    ASSERT_FALSE(run.received.empty());
    EXPECT_EQ(run.received.back().first, run.received.back().second);
    EXPECT_EQ(run.completed, 1);

    const auto events = phone.events();
    auto count = [&](const std::string &event) { return std::count(events.begin(), events.end(), event); };
    EXPECT_EQ(count("post com.apple.itunes-mobdev.syncWillStart"), 1);
    EXPECT_EQ(count("post com.apple.itunes-mobdev.syncLockRequest"), 1);
    EXPECT_EQ(count("post com.apple.itunes-mobdev.syncDidStart"), 1);
    EXPECT_EQ(count("afc lock 6"), 1);
    EXPECT_EQ(count("afc lock 12"), 1);
    EXPECT_EQ(count("post com.apple.itunes-mobdev.syncDidFinish"), 1);
    EXPECT_FALSE(backuper.isCancelled());
}

TEST_F(DeviceBackup, DeviceValuesAndEncryptionShapeTheInfoPlist)
{
    phone.setValue("", "PhoneNumber", plist_new_string("+86 138 0013 8000"));
    phone.setValue("", "InternationalMobileEquipmentIdentity", plist_new_string("356938035643809"));
    phone.setValue("", "IntegratedCircuitCardIdentity", plist_new_string("8986001234567890123"));
    phone.setValue("com.apple.mobile.backup", "WillEncrypt", plist_new_bool(1));
    runBackup([&](FakeBackupLink &link) { link.finish(); });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    testsupport::PlistPtr info = readPlistFile(backupPath("Info.plist"));
    EXPECT_EQ(stringValue(info.get(), "Phone Number"), "+86 138 0013 8000");
    EXPECT_EQ(stringValue(info.get(), "IMEI"), "356938035643809");
    EXPECT_EQ(stringValue(info.get(), "ICCID"), "8986001234567890123");
    EXPECT_NE(std::find(run.messages.begin(), run.messages.end(), "Backup Encryption: Encrypted"), run.messages.end());
}
