/*
 * Exercises the file system helpers on real files, directories, links and pipes in temporary
 * directories, on a POSIX system. The helpers that can fail with a reason fill an Incident, whose
 * code, function name and message expectFailure compares in full. Many tests put an old failure
 * into the incident first, because success has to clear it; getFreeSpaceInDirectory is the
 * exception and keeps it. Links that point to a second temporary directory show that copying and
 * removing do not reach outside the tree they were given.
 */
#include "common/FileSystemFacility.h"
#include "common/Incident.h"
#include "TempDir.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using quelt::common::FileSystemFacility;
using quelt::common::Incident;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {
// The wording of system errors differs between platforms, so the expected text is asked of
// strerror and not spelled out.
std::string reason(int error)
{
    return std::strerror(error);
}

// The function name is part of the check: a directory copy reports as _copyDirectoryRecursively, a
// copy of a single file as copyPathRecursively, although both start from the same call.
void expectFailure(const Incident &incident, const std::string &function, const std::string &message)
{
    EXPECT_EQ(incident.getCode(), -1);
    EXPECT_EQ(incident.getFilename(), "src/FileSystemFacility");
    EXPECT_EQ(incident.getFunctionName(), function);
    EXPECT_EQ(incident.getMessage(), message);
}

bool isDirectory(const std::string &path)
{
    int16_t found = 0;
    return FileSystemFacility::exists(path, FileSystemFacility::FSFLAG_DIRECTORY, found);
}

bool isFile(const std::string &path)
{
    int16_t found = 0;
    return FileSystemFacility::exists(path, FileSystemFacility::FSFLAG_FILE, found);
}

// lstat looks at the link itself. stat would follow it, report the target instead, and fail for a
// link whose target does not exist.
bool isLink(const std::string &path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A failure left in an incident, to show that a later success resets it.
Incident stale()
{
    return Incident(-1, "stale", "src/Other", "other", 1);
}
} // namespace

TEST(FileSystemFacility, Exists)
{
    TempDir dir;
    writeFile(dir.file("f"), "x");
    // A FIFO exists but is neither a regular file nor a directory, so even FSFLAG_ANY must answer
    // false for it.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        int16_t wanted;
        bool result;
        int16_t found;
    } cases[] = {
        {dir.file("f"), FileSystemFacility::FSFLAG_FILE, true, 1},
        {dir.file("f"), FileSystemFacility::FSFLAG_DIRECTORY, false, 0},
        {dir.file("f"), FileSystemFacility::FSFLAG_ANY, true, 1},
        {dir.path(), FileSystemFacility::FSFLAG_DIRECTORY, true, 2},
        {dir.path(), FileSystemFacility::FSFLAG_FILE, false, 0},
        {dir.path(), FileSystemFacility::FSFLAG_ANY, true, 2},
        {dir.file("pipe"), FileSystemFacility::FSFLAG_ANY, false, 0},
        {dir.file("missing"), FileSystemFacility::FSFLAG_ANY, false, 7},
    };
    for (const auto &c : cases) {
        // 7 is none of the values exists reports here: 1 for a file, 2 for a directory, 0 for
        // something of another kind. It survives only for the missing path, which shows that found
        // is left alone there, so a caller has to set it beforehand.
        int16_t found = 7;
        EXPECT_EQ(FileSystemFacility::exists(c.path, c.wanted, found), c.result) << c.path << " " << c.wanted;
        EXPECT_EQ(found, c.found) << c.path << " " << c.wanted;
    }
}

TEST(FileSystemFacility, CreateDirectory)
{
    TempDir dir;
    Incident incident = stale();
    FileSystemFacility::createDirectory(dir.file("new"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_TRUE(isDirectory(dir.file("new")));

    // An existing directory is a failure here, unlike in createDirectoryRecursively, and a missing
    // parent is not created.
    FileSystemFacility::createDirectory(dir.file("new"), incident);
    expectFailure(incident, "createDirectory", reason(EEXIST));
    FileSystemFacility::createDirectory(dir.file("missing/new"), incident);
    expectFailure(incident, "createDirectory", reason(ENOENT));
}

TEST(FileSystemFacility, CreateDirectoryRecursively)
{
    TempDir dir;
    Incident incident = stale();
    // Doubled and trailing slashes count as one separator, so this makes x, x/y and x/y/z.
    FileSystemFacility::createDirectoryRecursively(dir.file("x//y/z/"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_TRUE(isDirectory(dir.file("x/y/z")));
    incident = stale();
    // A path that already exists as a directory is a success, and so is the current directory.
    FileSystemFacility::createDirectoryRecursively(dir.file("x/y"), incident);
    EXPECT_TRUE(incident.succeeded());
    incident = stale();
    FileSystemFacility::createDirectoryRecursively(".", incident);
    EXPECT_TRUE(incident.succeeded());

    writeFile(dir.file("a"), "");
    // The message names the part that is in the way, a, and not the whole path asked for.
    FileSystemFacility::createDirectoryRecursively(dir.file("a/b/c"), incident);
    expectFailure(incident, "createDirectoryRecursively", "The path [" + dir.file("a") + "] not a directory!");
    FileSystemFacility::createDirectoryRecursively("", incident);
    expectFailure(incident, "createDirectoryRecursively", "The directory to be created is empty!");
    // A name of 300 characters is over the usual limit of 255. The directory before it has been
    // made by then and stays: a failure does not undo the levels already created.
    const std::string tooLong = dir.file("ok/" + std::string(300, 'n') + "/deeper");
    FileSystemFacility::createDirectoryRecursively(tooLong, incident);
    expectFailure(incident, "createDirectoryRecursively", "Create [" + tooLong + "] fail, " + reason(ENAMETOOLONG) + "!");
    EXPECT_TRUE(isDirectory(dir.file("ok")));
}

TEST(FileSystemFacility, CopyFile)
{
    TempDir dir;
    // The length is given because the text holds a zero byte, at which a string made from the bare
    // literal would end: 6 letters and 4 more bytes make 10.
    const std::string content("binary\0\xff\r\n", 10);
    writeFile(dir.file("src"), content);
    Incident incident = stale();
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.file("dst"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(readFile(dir.file("dst")), content);

    // A single file is never copied over an existing path. A directory as destination is refused
    // as well, instead of taking the file under its own name.
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.file("dst"), incident);
    expectFailure(incident, "copyPathRecursively", "The destination path[" + dir.file("dst") + "] already exists!");
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.path(), incident);
    expectFailure(incident, "copyPathRecursively", "The destination path[" + dir.path() + "] already exists!");
    FileSystemFacility::copyPathRecursively(dir.file("missing"), dir.file("other"), incident);
    expectFailure(incident, "copyPathRecursively", "The source path[" + dir.file("missing") + "] not exists!");
    EXPECT_FALSE(isFile(dir.file("other")));
}

// A destination that cannot be written is a failure, not a silently missing file.
TEST(FileSystemFacility, CopyFileReportsWhatTheSystemRefused)
{
    TempDir dir;
    writeFile(dir.file("src"), "data");
    writeFile(dir.file("plain"), "");
    // The parent of a destination is not created: a missing one gives ENOENT, one that is a plain
    // file ENOTDIR.
    const struct {
        std::string destination;
        int error;
    } cases[] = {
        {dir.file("missing/dst"), ENOENT},
        {dir.file("plain/dst"), ENOTDIR},
    };
    for (const auto &c : cases) {
        Incident incident;
        FileSystemFacility::copyPathRecursively(dir.file("src"), c.destination, incident);
        expectFailure(incident, "copyPathRecursively",
                      "Copy [" + dir.file("src") + "] to [" + c.destination + "] fail, " + reason(c.error) + "!");
    }
}

TEST(FileSystemFacility, CopyDirectoryChecks)
{
    TempDir dir;
    Incident incident;
    FileSystemFacility::createDirectoryRecursively(dir.file("d/sub"), incident);
    // 250 characters are a valid name on the usual file systems, so it is the length of the whole
    // path that the copy refuses, before asking the system.
    const std::string longName = dir.file(std::string(250, 'l'));
    // A trailing slash or backslash is ignored when paths are compared, so "\\" counts as root and
    // d followed by a backslash as d itself. A destination inside the source has to be refused
    // because the copy would keep finding its own output.
    const struct {
        std::string source;
        std::string destination;
        std::string message;
    } cases[] = {
        {"/", dir.file("copy"), "The source path cannot be root!"},
        {dir.file("d"), "/", "The destination path cannot be root!"},
        {dir.file("d"), "\\", "The destination path cannot be root!"},
        {dir.file("d/"), dir.file("d"), "The source and destination path is the same!"},
        {dir.file("d"), dir.file("d") + "\\", "The source and destination path is the same!"},
        {dir.file("d"), longName, "The destination path is too long!"},
        {dir.file("d"), dir.file("d/sub/copy"), "The destination path is inside the source path!"},
    };
    for (const auto &c : cases) {
        FileSystemFacility::copyPathRecursively(c.source, c.destination, incident);
        expectFailure(incident, "_copyDirectoryRecursively", c.message);
    }
    // The checks come before any directory is made, so a refused copy leaves nothing behind.
    EXPECT_FALSE(isDirectory(dir.file("d/sub/copy")));
    EXPECT_FALSE(isDirectory(dir.file("copy")));
}

TEST(FileSystemFacility, CopyDirectoryTree)
{
    TempDir dir;
    TempDir outside;
    writeFile(outside.file("secret"), "outside");
    Incident incident;
    FileSystemFacility::createDirectoryRecursively(dir.file("src/a/b"), incident);
    FileSystemFacility::createDirectoryRecursively(dir.file("src/empty"), incident);
    writeFile(dir.file("src/top.txt"), "top");
    writeFile(dir.file("src/a/b/deep.bin"), std::string("\0\1\2", 3));
    writeFile(dir.file("src/a/zero"), "");
    // The link leads to a directory outside the source, whose file must not turn up in the copy.
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("src/a/link").c_str()), 0);

    incident = stale();
    FileSystemFacility::copyPathRecursively(dir.file("src/"), dir.file("dst"), incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(readFile(dir.file("dst/top.txt")), "top");
    EXPECT_EQ(readFile(dir.file("dst/a/b/deep.bin")), std::string("\0\1\2", 3));
    EXPECT_TRUE(isFile(dir.file("dst/a/zero")));
    EXPECT_TRUE(isDirectory(dir.file("dst/empty")));
    // The link is left out of the copy altogether: it is neither made again as a link nor replaced
    // by what it points to.
    EXPECT_FALSE(isLink(dir.file("dst/a/link")));
    EXPECT_FALSE(isFile(dir.file("dst/a/link/secret")));

    // Copying again merges into the existing tree and refreshes its files.
    writeFile(dir.file("src/top.txt"), "new top");
    // A file that only the destination has must survive. A directory copy merges and overwrites,
    // where the copy of a single file refuses an existing destination.
    writeFile(dir.file("dst/extra"), "kept");
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.file("dst"), incident);
    ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(readFile(dir.file("dst/top.txt")), "new top");
    EXPECT_EQ(readFile(dir.file("dst/extra")), "kept");
}

// Every file inside a directory copy reports its failure like a single file copy.
TEST(FileSystemFacility, CopyDirectoryTreeReportsFailures)
{
    TempDir dir;
    Incident incident;
    FileSystemFacility::createDirectoryRecursively(dir.file("src/sub"), incident);
    writeFile(dir.file("src/sub/file"), "data");

    // A directory stands where the copy wants to write the file, so opening it for writing gives
    // EISDIR.
    FileSystemFacility::createDirectoryRecursively(dir.file("folderInTheWay/sub/file"), incident);
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.file("folderInTheWay"), incident);
    expectFailure(incident, "_copyDirectoryRecursively",
                  "Copy [" + dir.file("src/sub/file") + "] to [" + dir.file("folderInTheWay/sub/file") + "] fail, " +
                      reason(EISDIR) + "!");

    // The other way round: a file named sub stands where the copy needs a directory, so making it
    // gives EEXIST.
    FileSystemFacility::createDirectory(dir.file("fileInTheWay"), incident);
    writeFile(dir.file("fileInTheWay/sub"), "");
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.file("fileInTheWay"), incident);
    expectFailure(incident, "_copyDirectoryRecursively",
                  "Create [" + dir.file("fileInTheWay/sub") + "] fail, " + reason(EEXIST) + "!");

    // Only the destination directory itself is created, not its parents, so the missing one above
    // it gives ENOENT.
    FileSystemFacility::copyPathRecursively(dir.file("src"), dir.file("missing/dst"), incident);
    expectFailure(incident, "_copyDirectoryRecursively",
                  "Create [" + dir.file("missing/dst") + "] fail, " + reason(ENOENT) + "!");
}

TEST(FileSystemFacility, MoveAndDelete)
{
    TempDir dir;
    writeFile(dir.file("a"), "content");
    Incident incident = stale();
    FileSystemFacility::movePath(dir.file("a"), dir.file("b"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(readFile(dir.file("b")), "content");
    EXPECT_FALSE(isFile(dir.file("a")));

    FileSystemFacility::movePath(dir.file("a"), dir.file("missing/c"), incident);
    expectFailure(incident, "movePath",
                  "Rename [" + dir.file("a") + "] to [" + dir.file("missing/c") + "] fail, " + reason(ENOENT) + "!");

    incident = stale();
    FileSystemFacility::deleteFile(dir.file("b"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_FALSE(isFile(dir.file("b")));
    // Deleting a path that is already gone is a failure here, whereas removePathRecursively takes
    // it as success.
    FileSystemFacility::deleteFile(dir.file("b"), incident);
    expectFailure(incident, "deleteFile", "Remove [" + dir.file("b") + "] fail, " + reason(ENOENT) + "!");

    // deleteFile removes an empty directory too. full fails only because it still holds x, which
    // can then be deleted itself.
    FileSystemFacility::createDirectoryRecursively(dir.file("full/x"), incident);
    FileSystemFacility::deleteFile(dir.file("full"), incident);
    expectFailure(incident, "deleteFile", "Remove [" + dir.file("full") + "] fail, " + reason(ENOTEMPTY) + "!");
    FileSystemFacility::deleteFile(dir.file("full/x"), incident);
    EXPECT_TRUE(incident.succeeded());
}

TEST(FileSystemFacility, RemoveRecursivelyStaysInsideTheTree)
{
    TempDir dir;
    TempDir outside;
    writeFile(outside.file("keep"), "keep");
    Incident incident;
    FileSystemFacility::createDirectoryRecursively(dir.file("tree/a/b"), incident);
    writeFile(dir.file("tree/a/b/file"), "x");
    writeFile(dir.file("tree/top"), "x");
    // Removal has to delete this link and not descend through it, or the file in the other
    // directory would be lost.
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("tree/a/link").c_str()), 0);

    incident = stale();
    FileSystemFacility::removePathRecursively(dir.file("tree"), incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_FALSE(isDirectory(dir.file("tree")));
    EXPECT_EQ(readFile(outside.file("keep")), "keep");

    // A link named as the path itself is removed, never followed.
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("link").c_str()), 0);
    // The target of this link does not exist, so a test that follows links would take the path for
    // missing and leave the link in place.
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    FileSystemFacility::makePathNotExists(dir.file("link"), incident);
    EXPECT_TRUE(incident.succeeded());
    FileSystemFacility::makePathNotExists(dir.file("dangling"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_FALSE(isLink(dir.file("link")));
    EXPECT_FALSE(isLink(dir.file("dangling")));
    EXPECT_EQ(readFile(outside.file("keep")), "keep");

    writeFile(dir.file("single"), "x");
    FileSystemFacility::removePathRecursively(dir.file("single"), incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_FALSE(isFile(dir.file("single")));
    // A path that does not exist is already in the wanted state, so this is a success and clears
    // the old failure.
    incident = stale();
    FileSystemFacility::removePathRecursively(dir.file("missing"), incident);
    EXPECT_TRUE(incident.succeeded());
}

TEST(FileSystemFacility, FreeSpaceKeepsAnEarlierFailure)
{
    TempDir dir;
    Incident incident;
    // 0 is returned for a failure, but a full disk could give it too, so the incident has to be
    // asked.
    EXPECT_EQ(FileSystemFacility::getFreeSpaceInDirectory(dir.file("missing"), incident), 0u);
    expectFailure(incident, "getFreeSpaceInDirectory",
                  "statvfs [" + dir.file("missing") + "] fail, " + reason(ENOENT));

    // The space is found, yet the incident still carries the failure from above. A caller that
    // reuses an incident must reset it before this call to learn how the call went.
    EXPECT_GT(FileSystemFacility::getFreeSpaceInDirectory(dir.path(), incident), 0u);
    EXPECT_EQ(incident.getFunctionName(), "getFreeSpaceInDirectory");
    incident.reset();
    EXPECT_GT(FileSystemFacility::getFreeSpaceInDirectory(dir.path(), incident), 0u);
    EXPECT_TRUE(incident.succeeded());
}

TEST(FileSystemFacility, FileSizeAndCurrentDirectory)
{
    TempDir dir;
    writeFile(dir.file("five"), "12345");
    Incident incident = stale();
    EXPECT_EQ(FileSystemFacility::getFileSize(dir.file("five"), incident), 5u);
    EXPECT_TRUE(incident.succeeded());
    // A missing file gives 0 just as an empty one does; the incident tells them apart.
    EXPECT_EQ(FileSystemFacility::getFileSize(dir.file("missing"), incident), 0u);
    expectFailure(incident, "getFileSize", "Stat [" + dir.file("missing") + "] fail, " + reason(ENOENT) + "!");

    char expected[4096];
    ASSERT_NE(::getcwd(expected, sizeof expected), nullptr);
    incident = stale();
    EXPECT_EQ(FileSystemFacility::getCurrentDirectory(incident), expected);
    EXPECT_TRUE(incident.succeeded());
}

// A file read whole must be a regular file within the bound: a FIFO is not
// waited on, and a huge or endless file is refused before anything is read.
TEST(FileSystemFacility, ReadSmallFileTakesOnlyBoundedRegularFiles)
{
    TempDir dir;
    // full has exactly 8 bytes and is still read, so the limit is inclusive.
    const size_t limit = 8;
    writeFile(dir.file("small"), "1234");
    writeFile(dir.file("full"), "12345678");
    writeFile(dir.file("over"), "123456789");
    writeFile(dir.file("empty"), "");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The link leads to a character device that never ends. Links as such are accepted, as link
    // shows, so it must be the kind of the target that rules this one out.
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("small").c_str(), dir.file("link").c_str()), 0);
    // The 9 bytes grow to 2^32 without using disk space. Cut to 32 bits that size would be 0 and
    // seem to be within the limit, so it has to be compared in full width.
    ASSERT_EQ(::truncate(dir.file("over").c_str(), 1LL << 32), 0) << "a sparse file of 4 GiB";
    const struct {
        const char *name;
        bool read;
        std::string bytes;
    } cases[] = {
        {"small", true, "1234"}, {"full", true, "12345678"}, {"empty", true, ""},  {"link", true, "1234"},
        {"over", false, ""},     {"fifo", false, ""},        {"zero", false, ""}, {"missing", false, ""},
        {"", false, ""},
    };
    for (const auto &c : cases) {
        // The empty name stands for the temporary directory itself, which is not a regular file
        // either.
        const std::string path = c.name[0] ? dir.file(c.name) : dir.path();
        // A refused read must leave the caller's string as it was, so the old text is expected
        // back in those cases.
        std::string bytes = "stale";
        bool read = true;
        // Opening a FIFO for reading normally blocks until a writer comes, so a wrong order of
        // checks would hang here. The time limit turns that into a failure, and the ASSERT leaves
        // the test instead of going on to bytes and read, which the unfinished call may still use.
        ASSERT_TRUE(testsupport::finishesWithin(
            [path, &bytes, &read, limit] { read = FileSystemFacility::readSmallFile(path, limit, bytes); },
            std::chrono::seconds(5)))
            << c.name;
        EXPECT_EQ(c.read, read) << c.name;
        EXPECT_EQ(c.read ? c.bytes : "stale", bytes) << c.name;
    }
}
