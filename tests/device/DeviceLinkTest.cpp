#include "BackupTestSupport.h"

#include <utime.h>

using devicetest::ask;
using devicetest::list;
using devicetest::text;
using testsupport::FakeBackupLink;
using testsupport::LinkStatus;
using testsupport::plistString;

namespace {

LinkStatus askFreeSpace(FakeBackupLink &link)
{
    return ask(link, "DLMessageGetFreeDiskSpace", {plist_new_array()});
}

} // namespace

using DeviceLink = devicetest::BackupRun;

TEST_F(DeviceLink, ListingGivesTypesSizesAndDatesCountedFrom2001)
{
    LinkStatus listing;
    LinkStatus missing;
    runBackup([&](FakeBackupLink &link) {
        ::mkdir(backupPath("dir").c_str(), 0755);
        testsupport::writeFile(backupPath("dir/file"), "0123456789");
        ::mkdir(backupPath("dir/sub").c_str(), 0755);
        utimbuf times{1500000000, 1500000000};
        ::utime(backupPath("dir/file").c_str(), &times);
        listing = ask(link, "DLContentsOfDirectory", {text(udid + "/dir")});
        missing = ask(link, "DLContentsOfDirectory", {text(udid + "/none")});
        link.finish();
    });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    ASSERT_EQ(listing.code, 0);
    ASSERT_EQ(plist_dict_get_size(listing.value.get()), 2u);
    plist_t file = plist_dict_get_item(listing.value.get(), "file");
    EXPECT_EQ(plistString(plist_dict_get_item(file, "DLFileType")), "DLFileTypeRegular");
    uint64_t size = 0;
    plist_get_uint_val(plist_dict_get_item(file, "DLFileSize"), &size);
    EXPECT_EQ(size, 10u);
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(plist_dict_get_item(file, "DLFileModificationDate"), &seconds, &microseconds);
    EXPECT_EQ(seconds, 1500000000 - 978307200);
    plist_t sub = plist_dict_get_item(listing.value.get(), "sub");
    EXPECT_EQ(plistString(plist_dict_get_item(sub, "DLFileType")), "DLFileTypeDirectory");
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(plist_dict_get_size(missing.value.get()), 0u);
}

TEST_F(DeviceLink, FolderMoveRemoveAndCopyAnswerTheirOutcome)
{
    LinkStatus created;
    LinkStatus moved;
    LinkStatus copiedNothing;
    LinkStatus copied;
    LinkStatus removed;
    runBackup([&](FakeBackupLink &link) {
        created = ask(link, "DLMessageCreateDirectory", {text(udid + "/a/b")});
        testsupport::writeFile(backupPath("one"), "1");
        testsupport::writeFile(backupPath("three"), "3");
        plist_t moves = plist_new_dict();
        plist_dict_set_item(moves, (udid + "/one").c_str(), text(udid + "/a/one"));
        plist_dict_set_item(moves, (udid + "/two").c_str(), text(udid + "/a/two"));
        plist_dict_set_item(moves, (udid + "/three").c_str(), text(udid + "/a/three"));
        moved = ask(link, "DLMessageMoveFiles", {moves, plist_new_dict(), plist_new_real(0)});
        copiedNothing = ask(link, "DLMessageCopyItem", {text(udid + "/a/one")});
        copied = ask(link, "DLMessageCopyItem", {text(udid + "/a"), text(udid + "/c")});
        removed = ask(link, "DLMessageRemoveItems", {list({udid + "/a", udid + "/missing"}), plist_new_dict()});
        link.finish();
    });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(created.code, 0);
    EXPECT_EQ(moved.code, -1);
    EXPECT_NE(moved.text.find("Rename ["), std::string::npos) << moved.text;
    EXPECT_EQ(copiedNothing.code, 0);
    EXPECT_EQ(copied.code, 0);
    EXPECT_EQ(removed.code, 0);
    EXPECT_FALSE(exists(backupPath("a")));
    EXPECT_EQ(testsupport::readFile(backupPath("c/one")), "1");
    EXPECT_TRUE(exists(backupPath("three")));
    EXPECT_TRUE(exists(backupPath("c/b")));
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "--Moving 3 files"), lines.end());
    const std::string copying = "--Copying '" + backupPath("a") + "' to '" + backupPath("c") + "'.";
    EXPECT_NE(std::find(lines.begin(), lines.end(), copying), lines.end());
}

TEST_F(DeviceLink, ProgressKeepsTheLastPositiveValue)
{
    runBackup([&](FakeBackupLink &link) {
        link.instruction("DLMessageDownloadFiles", {plist_new_array(), plist_new_dict(), plist_new_real(12.5)});
        std::vector<testsupport::DownloadedFile> files;
        link.readDownload(files);
        link.readStatus();
        ask(link, "DLMessageMoveItems", {plist_new_dict(), plist_new_dict(), plist_new_real(-3)});
        ask(link, "DLMessageRemoveItems", {plist_new_array()});
        link.finish();
    });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(run.overall, (std::vector<double>{12.5, 12.5, 12.5}));
}

TEST_F(DeviceLink, MalformedAndUnknownInstructionsGetNoAnswerAndTheLoopGoesOn)
{
    LinkStatus moveAnswer;
    LinkStatus freeSpace;
    runBackup([&](FakeBackupLink &link) {
        link.instruction("DLMessageCreateDirectory", {plist_new_uint(5)});
        link.instruction("DLContentsOfDirectory");
        link.instruction("DLContentsOfDirectory", {plist_new_uint(5)});
        link.instruction("DLMessageUploadFiles", {plist_new_dict()});
        link.instruction("DLMessageDownloadFiles");
        link.instruction("DLMessageSomethingNew", {text("x")});
        moveAnswer = ask(link, "DLMessageMoveItems", {text("not a dictionary")});
        // A failed listing before must not make the free space look failed.
        freeSpace = askFreeSpace(link);
        link.finish();
    });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(moveAnswer.code, -1);
    EXPECT_EQ(moveAnswer.text, "Could not create dict iterator");
    EXPECT_EQ(freeSpace.code, 0);
    uint64_t bytes = 0;
    plist_get_uint_val(freeSpace.value.get(), &bytes);
    EXPECT_GT(bytes, 0u);
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "--Error: get path[] content fail!\r"), lines.end());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &line) { return line.find("SomethingNew") != std::string::npos; }),
              0);
}

TEST_F(DeviceLink, FinalMessageWithAnErrorFailsTheRun)
{
    runBackup([&](FakeBackupLink &link) {
        plist_t message = plist_new_dict();
        plist_dict_set_item(message, "ErrorCode", plist_new_uint(105));
        plist_dict_set_item(message, "ErrorDescription", text("Insufficient free disk space"));
        plist_dict_set_item(message, "Content", text("details"));
        link.instruction("DLMessageProcessMessage", {message});
    });
    EXPECT_EQ(incident.getMessage(), "Error[105]: Insufficient free disk space");
    const auto lines = logLines();
    const std::string rule(42, '-');
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[lines.size() - 6], "--Content:");
    EXPECT_EQ(lines[lines.size() - 5], rule);
    EXPECT_EQ(lines[lines.size() - 4], "details");
    EXPECT_EQ(lines[lines.size() - 3], rule);
    EXPECT_EQ(lines[lines.size() - 2], "Backup fail!\r");
    EXPECT_NE(lines.back().find("Error[105]"), std::string::npos);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string &line) {
                               return line.rfind("--Error[105]: Insufficient free disk space\t", 0) == 0;
                           }),
              lines.end());
}
