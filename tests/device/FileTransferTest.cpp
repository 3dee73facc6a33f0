#include "BackupTestSupport.h"

#include <cerrno>
#include <cstring>

using devicetest::ask;
using devicetest::list;
using devicetest::text;
using testsupport::DownloadedFile;
using testsupport::FakeBackupLink;
using testsupport::LinkStatus;

namespace {

LinkStatus download(FakeBackupLink &link, const std::vector<std::string> &paths, std::vector<DownloadedFile> &files)
{
    link.instruction("DLMessageDownloadFiles", {list(paths), plist_new_dict(), plist_new_real(10)});
    link.readDownload(files);
    return link.readStatus();
}

LinkStatus uploadRaw(FakeBackupLink &link, const std::string &stream)
{
    link.instruction("DLMessageUploadFiles", {plist_new_dict(), plist_new_real(20), plist_new_uint(0)});
    link.raw(stream);
    return link.readStatus();
}

int64_t errorCodeOf(const LinkStatus &status, const std::string &path)
{
    uint64_t code = 0;
    plist_get_uint_val(plist_dict_get_item(plist_dict_get_item(status.value.get(), path.c_str()), "DLFileErrorCode"),
                       &code);
    return static_cast<int64_t>(code);
}

bool hasLineStarting(const std::vector<std::string> &lines, const std::string &start)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) { return line.rfind(start, 0) == 0; });
}

} // namespace

using FileTransfer = devicetest::BackupRun;

TEST_F(FileTransfer, DownloadSendsBlocksAndTrailersAndStopsAtTheFirstError)
{
    const std::string big(32768 + 100, 'b');
    std::vector<DownloadedFile> files;
    LinkStatus status;
    runBackup([&](FakeBackupLink &link) {
        testsupport::writeFile(backupPath("empty"), "");
        testsupport::writeFile(backupPath("big"), big);
        status = download(link, {udid + "/empty", udid + "/big", udid + "/missing", udid + "/big"}, files);
        link.finish();
    });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, udid + "/empty");
    EXPECT_TRUE(files[0].blockLengths.empty());
    EXPECT_EQ(files[0].trailerCode, 0x00);
    EXPECT_EQ(files[1].blockLengths, (std::vector<uint32_t>{32769, 101}));
    EXPECT_EQ(files[1].content, big);
    EXPECT_EQ(files[1].trailerCode, 0x00);
    EXPECT_EQ(files[2].trailerCode, 0x06);
    EXPECT_EQ(files[2].errorText, std::strerror(ENOENT));
    EXPECT_EQ(status.code, -13);
    EXPECT_EQ(status.text, "Multi status");
    EXPECT_EQ(errorCodeOf(status, udid + "/missing"), -6);
    const auto lines = logLines();
    EXPECT_TRUE(hasLineStarting(lines, "--Sending " + udid + "/empty: 0"));
    EXPECT_TRUE(hasLineStarting(lines, "--Sending " + udid + "/big: 32868"));
}

TEST_F(FileTransfer, DeviceErrorTextsCloseFilesAndLongOnesAreCutAndDrained)
{
    const std::string longText(100 * 1024, 'x');
    LinkStatus first;
    LinkStatus tooLong;
    LinkStatus huge;
    LinkStatus after;
    runBackup([&](FakeBackupLink &link) {
        const std::string a = udid + "/a";
        const std::string b = udid + "/b";
        first = uploadRaw(link, FakeBackupLink::name(a) + FakeBackupLink::name(a) + FakeBackupLink::block(0x0C, "abc") +
                                    FakeBackupLink::block(0x0B, "partial failure") + FakeBackupLink::name(b) +
                                    FakeBackupLink::name(b) + FakeBackupLink::block(0x0B, "no such file") +
                                    FakeBackupLink::be32(0));
        tooLong = uploadRaw(link, FakeBackupLink::be32(1024));
        const std::string c = udid + "/c";
        huge = uploadRaw(link, FakeBackupLink::name(c) + FakeBackupLink::name(c) +
                                   FakeBackupLink::block(0x0B, longText) + FakeBackupLink::be32(0));
        after = ask(link, "DLMessageCreateDirectory", {text(udid + "/d")});
        link.finish();
    });
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(tooLong.code, 0);
    EXPECT_EQ(huge.code, 0);
    EXPECT_TRUE(after.received);
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(testsupport::readFile(backupPath("a")), "abc");
    EXPECT_TRUE(exists(backupPath("b")));
    EXPECT_EQ(testsupport::readFile(backupPath("b")), "");
    const auto lines = logLines();
    const std::string errorLine = "--ERROR: Received an error message from device: ";
    EXPECT_FALSE(hasLineStarting(lines, errorLine + "partial failure"));
    EXPECT_TRUE(hasLineStarting(lines, errorLine + "no such file\t"));
    EXPECT_TRUE(hasLineStarting(lines, errorLine + std::string(64 * 1024, 'x') + "\t"));
}

TEST_F(FileTransfer, AFileThatCannotBeWrittenFailsTheRunAndTheOthersLand)
{
    LinkStatus status;
    runBackup([&](FakeBackupLink &link) {
        status = link.upload({{udid + "/ok", "fine"}, {udid + "/nofolder/x", "lost"}, {udid + "/last", "also fine"}},
                             30, 100);
        link.finish();
    });
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(incident.getMessage(), "backup incomplete: [1] files could not be written");
    EXPECT_EQ(testsupport::readFile(backupPath("ok")), "fine");
    EXPECT_EQ(testsupport::readFile(backupPath("last")), "also fine");
    EXPECT_FALSE(exists(backupPath("nofolder")));
    const auto lines = logLines();
    EXPECT_TRUE(hasLineStarting(lines, "--Error: opening [" + udid + "/nofolder/x] for writing, " +
                                           std::strerror(ENOENT)));
    EXPECT_EQ(lines[lines.size() - 2], "Backup fail!\r");
}

TEST_F(FileTransfer, PathsThatCouldLeaveTheBackupFolderAreRefused)
{
    testsupport::writeFile(root.file("sentinel"), "keep");
    const std::vector<std::string> refused = {
        root.file("sentinel"), udid + "/../sentinel", "../" + udid, udid + "\\..\\sentinel", udid + "/..", ".", "",
    };
    std::vector<std::vector<LinkStatus>> answers;
    std::vector<std::vector<DownloadedFile>> downloads;
    runBackup([&](FakeBackupLink &link) {
        testsupport::writeFile(backupPath("ok"), "ok");
        for (const std::string &path : refused) {
            std::vector<LinkStatus> statuses;
            statuses.push_back(ask(link, "DLMessageRemoveItems", {list({path})}));
            statuses.push_back(ask(link, "DLMessageCreateDirectory", {text(path)}));
            plist_t moves = plist_new_dict();
            plist_dict_set_item(moves, (udid + "/ok").c_str(), text(path));
            statuses.push_back(ask(link, "DLMessageMoveItems", {moves}));
            statuses.push_back(ask(link, "DLMessageCopyItem", {text(path), text(udid + "/copy")}));
            statuses.push_back(ask(link, "DLContentsOfDirectory", {text(path)}));
            std::vector<DownloadedFile> files;
            statuses.push_back(download(link, {path}, files));
            downloads.push_back(files);
            if (!path.empty())
                statuses.push_back(link.upload({{path, "evil"}}, 0, 4));
            answers.push_back(std::move(statuses));
        }
        link.finish();
    });
    EXPECT_EQ(incident.getMessage(), "backup incomplete: [6] files could not be written");
    EXPECT_EQ(testsupport::readFile(root.file("sentinel")), "keep");
    EXPECT_EQ(testsupport::readFile(backupPath("ok")), "ok");
    EXPECT_FALSE(exists(backupPath("copy")));
    ASSERT_EQ(answers.size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        const std::string &path = refused[i];
        ASSERT_GE(answers[i].size(), 6u) << path;
        for (size_t j = 0; j < 5; ++j)
            EXPECT_EQ(answers[i][j].code, path.empty() && j == 3 ? 0 : -1) << path << " instruction " << j;
        // An empty path is no file to copy or send at all.
        if (path.empty()) {
            EXPECT_EQ(answers[i][5].code, 0);
            EXPECT_TRUE(downloads[i].empty());
            continue;
        }
        EXPECT_EQ(answers[i][5].code, -13) << path;
        EXPECT_EQ(errorCodeOf(answers[i][5], path), -EACCES) << path;
        ASSERT_EQ(downloads[i].size(), 1u) << path;
        EXPECT_EQ(downloads[i][0].trailerCode, 0x06) << path;
        EXPECT_EQ(downloads[i][0].errorText, std::strerror(EACCES)) << path;
        EXPECT_EQ(answers[i][6].code, 0) << path;
    }
    EXPECT_TRUE(
        hasLineStarting(logLines(), "--ERROR: refused path[" + udid + "/../sentinel] outside the backup folder\t"));
}

TEST(BackupPath, RootAndUdidAreCheckedBeforeAnythingIsTouched)
{
    testsupport::TempDir root;
    testsupport::writeFile(root.file("sentinel"), "keep");
    for (const std::string bad : {"", ".", "..", "a/b", "..\\..", "a b", "udid.", "../udid"}) {
        devicetest::TestBackuper backuper(bad, root.path());
        quelt::common::Incident incident;
        backuper.checkBackupPath(incident);
        EXPECT_EQ(incident.getMessage(), "udid[" + bad + "] invalid");
        EXPECT_EQ(incident.getFunctionName(), "checkBackupPath");
        EXPECT_EQ(testsupport::readFile(root.file("sentinel")), "keep");
    }
    const std::string file = root.file("sentinel");
    const std::vector<std::pair<std::string, std::string>> roots = {
        {"", "backup root unspecified"},
        {file, "backup root[" + file + "] not exist"},
    };
    for (const auto &c : roots) {
        devicetest::TestBackuper backuper("0000-ABCdef", c.first);
        quelt::common::Incident incident;
        backuper.checkBackupPath(incident);
        EXPECT_EQ(incident.getMessage(), c.second);
    }
    devicetest::TestBackuper good("0000-ABCdef", root.path());
    quelt::common::Incident incident;
    testsupport::writeFile(root.file("0000-ABCdef"), "an old backup");
    good.checkBackupPath(incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    int16_t kind = 0;
    EXPECT_TRUE(quelt::common::FileSystemFacility::exists(root.file("0000-ABCdef"),
                                                          quelt::common::FileSystemFacility::FSFLAG_DIRECTORY, kind));
}
