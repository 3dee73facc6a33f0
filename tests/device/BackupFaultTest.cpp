#include "BackupTestSupport.h"

#include "ImsErrata.h"

using devicetest::ask;
using devicetest::eventually;
using devicetest::text;
using devicetest::WAIT;
using quelt::common::Incident;
using testsupport::FakeBackupLink;

namespace {

const char SYNC_DID_FINISH[] = "post com.apple.itunes-mobdev.syncDidFinish";

// Starts an upload whose first file stops after half of its first block.
void startHalfUpload(FakeBackupLink &link, const std::string &path)
{
    link.instruction("DLMessageUploadFiles", {plist_new_dict(), plist_new_real(40), plist_new_uint(2000)});
    link.raw(FakeBackupLink::name(path) + FakeBackupLink::name(path) + FakeBackupLink::be32(1001) + '\x0C' +
             std::string(500, 'd'));
}

bool contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

using BackupFaults = devicetest::BackupRun;

TEST_F(BackupFaults, DetachDuringAnUploadEndsTheRunAsDetachedWithoutPartialFiles)
{
    runBackup([&](FakeBackupLink &link) {
        ask(link, "DLMessageCreateDirectory", {text(udid + "/3d")});
        startHalfUpload(link, udid + "/3d/partial");
        EXPECT_TRUE(eventually([&] { return exists(backupPath("3d/partial")); }));
        phone.detach();
    });
    EXPECT_EQ(incident.getMessage(), "设备断开");
    EXPECT_EQ(incident.getFunctionName(), "nativeBackup");
    EXPECT_FALSE(exists(backupPath("3d/partial")));
    EXPECT_TRUE(exists(backupPath("3d")));
    const auto events = phone.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), SYNC_DID_FINISH), 0);
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Backup fail!\r");
    EXPECT_NE(lines.back().find("Message: 设备断开"), std::string::npos) << lines.back();
    EXPECT_TRUE(contains(lines, "-Backup be cancelled."));
    EXPECT_EQ(run.completed, 1);
    EXPECT_FALSE(backuper.isCancelled());
}

TEST_F(BackupFaults, CancelDuringAnUploadDropsTheNextHunkAndRemovesTheFileInProgress)
{
    // Cancelled as the first block arrives, as a user could at that moment.
    backuper.registerProgressReceiveFilesCallback([&](unsigned int, unsigned int) { backuper.cancel(); });
    testsupport::LinkStatus status;
    runBackup([&](FakeBackupLink &link) {
        const std::string path = udid + "/cancelled";
        link.instruction("DLMessageUploadFiles", {plist_new_dict(), plist_new_real(40), plist_new_uint(2000)});
        link.raw(FakeBackupLink::name(path) + FakeBackupLink::name(path) +
                 FakeBackupLink::block(0x0C, std::string(500, 'd')));
        link.raw(std::string(500, 'e'));
        status = link.readStatus();
    });
    EXPECT_EQ(incident.getMessage(), "备份取消");
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(exists(backupPath("cancelled")));
    const auto lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.rfind("--WARNING: Discarding current data hunk.: 501\t", 0) == 0;
    }));
    EXPECT_TRUE(contains(lines, "-Backup be cancelled."));
    EXPECT_TRUE(phone.waitForEvent(SYNC_DID_FINISH, WAIT));
    EXPECT_FALSE(backuper.isCancelled());
}

// Waits up to one receive timeout of the device library (30 s).
TEST_F(BackupFaults, CancelWhileTheDeviceStallsBetweenFilesKeepsTheFilesWritten)
{
    devicetest::EventLog blocks;
    backuper.registerProgressReceiveFilesCallback([&](unsigned int, unsigned int) { blocks.add("block"); });
    testsupport::LinkStatus status;
    runBackup([&](FakeBackupLink &link) {
        const std::string path = udid + "/first";
        link.instruction("DLMessageUploadFiles", {plist_new_dict(), plist_new_real(40), plist_new_uint(2000)});
        link.raw(FakeBackupLink::name(path) + FakeBackupLink::name(path) + FakeBackupLink::block(0x0C, "one"));
        EXPECT_TRUE(blocks.waitForSize(1));
        link.raw(FakeBackupLink::block(0x00, ""));
        // The file is complete once its bytes reach the disk; then the phone stalls.
        EXPECT_TRUE(eventually([&] { return testsupport::readFile(backupPath("first")) == "one"; }));
        backuper.cancel();
        status = link.readStatus();
    });
    EXPECT_EQ(incident.getMessage(), "备份取消");
    EXPECT_TRUE(status.received);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(testsupport::readFile(backupPath("first")), "one");
}

TEST_F(BackupFaults, CancelRequestOfThePhoneEndsTheRunAfterTheCurrentInstruction)
{
    testsupport::LinkStatus last;
    runBackup([&](FakeBackupLink &link) {
        ask(link, "DLMessageCreateDirectory", {text(udid + "/a")});
        phone.relayNotification("com.apple.itunes-client.syncCancelRequest");
        EXPECT_TRUE(eventually([&] { return backuper.isCancelled(); }));
        last = ask(link, "DLMessageCreateDirectory", {text(udid + "/b")});
        link.finish();
    });
    EXPECT_EQ(incident.getMessage(), "备份取消");
    EXPECT_EQ(last.code, 0);
    const auto lines = logLines();
    EXPECT_FALSE(contains(lines, "-Received 'DLMessageProcessMessage' instruction."));
    EXPECT_EQ(lines[lines.size() - 3], "-Backup be cancelled.");
    EXPECT_EQ(run.completed, 1);
}

TEST_F(BackupFaults, ABusySyncLockFailsAfterTheAttemptsAndAnotherLockErrorAtOnce)
{
    testsupport::installBackupScript(phone, [](FakeBackupLink &) {});
    phone.setLockReplies({AFC_E_OP_WOULD_BLOCK, AFC_E_OP_WOULD_BLOCK, AFC_E_OP_WOULD_BLOCK});
    backuper.backup(incident);
    EXPECT_EQ(incident.getMessage(), "attempting to lock [/com.apple.itunes.lock_sync] 3 times, fail");
    EXPECT_EQ(incident.getFunctionName(), "lockItunesForSyncOnDevice");
    EXPECT_EQ(run.completed, 1);
    auto events = phone.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "afc lock 6"), 3);
    EXPECT_EQ(std::count(events.begin(), events.end(), "afc close"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), SYNC_DID_FINISH), 0);

    phone.setLockReplies({AFC_E_OP_NOT_SUPPORTED});
    backuper.backup(incident);
    EXPECT_EQ(incident.getMessage(),
              quelt::ims::ImsErrata::translate(quelt::ims::ImsErrata::AFC, AFC_E_OP_NOT_SUPPORTED));
    EXPECT_EQ(run.completed, 2);
    events = phone.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "afc lock 6"), 4);
    const auto lines = logLines();
    EXPECT_TRUE(contains(lines, "Lock 'com.apple.itunes.lock_sync' on device fail!\r"));
}

TEST_F(BackupFaults, ADeviceThatCannotBeOpenedEndsAtOnce)
{
    const std::string absentUdid = devicetest::freshUdid();
    devicetest::TestBackuper absent(absentUdid, root.path());
    watch(absent);
    absent.backup(incident);
    EXPECT_EQ(incident.getMessage(), "未发现设备");
    EXPECT_EQ(run.messages, (std::vector<std::string>{"Init Device: " + absentUdid}));
    EXPECT_EQ(run.completed, 0);
}

TEST_F(BackupFaults, DeviceFilesOfClaimedHugeSizeOrMalformedInfoAreLeftOut)
{
    phone.putFile("/Books/iBooksData2.plist", "small");
    phone.setFileInfo("/Books/iBooksData2.plist", {"st_size", "70000000", "st_ifmt", "S_IFREG"});
    phone.putFile("/iTunes_Control/iTunes/iTunesPrefs", "prefs");
    phone.setFileInfo("/iTunes_Control/iTunes/iTunesPrefs", {"st_ifmt", "S_IFREG", "st_size"});
    phone.putFile("/iTunes_Control/iTunes/IC-Info.sidb", "abc");
    const std::string large(40000, 'L');
    phone.putFile("/iTunes_Control/iTunes/iTunesPrefs.plist", large);
    runBackup([&](FakeBackupLink &link) { link.finish(); });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");

    const testsupport::PlistPtr owned = devicetest::readPlistFile(backupPath("Info.plist"));
    plist_t info = owned.get();
    EXPECT_EQ(plist_dict_get_item(info, "iBooks Data 2"), nullptr);
    plist_t files = plist_dict_get_item(info, "iTunes Files");
    EXPECT_EQ(plist_dict_get_size(files), 2u);
    auto data = [&](const char *key) {
        char *value = nullptr;
        uint64_t length = 0;
        plist_get_data_val(plist_dict_get_item(files, key), &value, &length);
        std::string result(value != nullptr ? value : "", length);
        free(value);
        return result;
    };
    EXPECT_EQ(data("IC-Info.sidb"), "abc");
    EXPECT_EQ(data("iTunesPrefs.plist"), large);
    const auto events = phone.events();
    EXPECT_FALSE(contains(events, "afc open /Books/iBooksData2.plist 1"));
}

// Takes one receive timeout of the device library (30 s).
TEST_F(BackupFaults, ADeviceThatSendsNothingIsGivenUpAfterTheRetries)
{
    devicetest::TestBackuper impatient(udid, root.path(), 0);
    watch(impatient);
    testsupport::installBackupScript(phone, [](FakeBackupLink &) {});
    impatient.backup(incident);
    EXPECT_EQ(incident.getMessage(), "备份取消");
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back(), "Device[" + udid + "]: receive message timeout!");
    const auto lines = logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-Device is not ready yet. Going to try again in 2 seconds..."),
              1);
    EXPECT_TRUE(contains(lines, "-Backup be cancelled."));
}
