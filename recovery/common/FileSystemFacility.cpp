#include "common/FileSystemFacility.h"

#include "common/Incident.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quelt {
namespace common {

namespace {

const char *const SOURCE = "src/FileSystemFacility";
const size_t MAX_COPY_ROOT_LENGTH = 250;
const int REMOVE_OPEN_DESCRIPTORS = 64;
const size_t COPY_BUFFER_SIZE = 64 * 1024;

// Directory copies are serialised process-wide.
std::mutex copyLock;

// The first failing removal of the tree walk (nftw gives its callback no context).
thread_local int removalErrno = 0;

std::string systemError(int error)
{
    return std::strerror(error);
}

void fail(Incident &incident, const char *function, uint32_t line, const std::string &message)
{
    incident.set(Incident::FAIL_GENERAL, message, SOURCE, function, line);
}

std::string failureText(const char *action, const std::string &path, int error)
{
    return std::string(action) + " [" + path + "] fail, " + systemError(error) + "!";
}

// An open file descriptor, closed when it goes out of scope.
class Descriptor {
public:
    Descriptor(const std::string &path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0666)) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // Closes now, so that a failing close (a write that never reached the disk) is seen.
    bool close()
    {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char *bytes, size_t length)
{
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool streamContent(int in, int out)
{
    char buffer[COPY_BUFFER_SIZE];
    for (;;) {
        ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count == 0;
        if (!writeAll(out, buffer, static_cast<size_t>(count)))
            return false;
    }
}

// Streams every byte of source into destination (created or truncated);
// 0, or the errno of the first failing call.
int copyFileContent(const std::string &source, const std::string &destination)
{
    Descriptor in(source, O_RDONLY);
    if (!in.isOpen())
        return errno;
    Descriptor out(destination, O_WRONLY | O_CREAT | O_TRUNC);
    if (!out.isOpen())
        return errno;
    if (!streamContent(in.get(), out.get()))
        return errno;
    return out.close() ? 0 : errno;
}

bool copyFile(const std::string &source, const std::string &destination, const char *function,
              Incident &incident)
{
    int error = copyFileContent(source, destination);
    if (error == 0)
        return true;
    fail(incident, function, __LINE__,
         "Copy [" + source + "] to [" + destination + "] fail, " + systemError(error) + "!");
    return false;
}

bool isDirectory(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies the directories and regular files under source into destination,
// which is created when missing and merged into when it exists. Symbolic
// links and special files are not copied: a link could lead out of the tree.
bool copyTree(const std::string &source, const std::string &destination, Incident &incident)
{
    const char *function = "_copyDirectoryRecursively";
    if (::mkdir(destination.c_str(), 0777) != 0) {
        int error = errno;
        if (error != EEXIST || !isDirectory(destination)) {
            fail(incident, function, __LINE__, failureText("Create", destination, error));
            return false;
        }
    }
    std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(source.c_str()), ::closedir);
    if (!folder) {
        fail(incident, function, __LINE__, failureText("Open", source, errno));
        return false;
    }
    while (const dirent *entry = ::readdir(folder.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string from = source + "/" + name;
        std::string to = destination + "/" + name;
        struct stat info;
        if (::lstat(from.c_str(), &info) != 0) {
            fail(incident, function, __LINE__, failureText("Stat", from, errno));
            return false;
        }
        bool copied = true;
        if (S_ISDIR(info.st_mode))
            copied = copyTree(from, to, incident);
        else if (S_ISREG(info.st_mode))
            copied = copyFile(from, to, function, incident);
        if (!copied)
            return false;
    }
    return true;
}

// Drops one trailing separator and turns backslashes into slashes.
std::string normaliseCopyRoot(std::string path)
{
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    for (char &c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    if (::remove(path) == 0)
        return 0;
    removalErrno = errno;
    return -1;
}

} // namespace

void FileSystemFacility::createDirectory(const std::string &path, Incident &incident)
{
    if (::mkdir(path.c_str(), 0777) != 0) {
        fail(incident, "createDirectory", __LINE__, systemError(errno));
        return;
    }
    incident.reset();
}

void FileSystemFacility::createDirectoryRecursively(const std::string &path, Incident &incident)
{
    const char *function = "createDirectoryRecursively";
    if (path.empty()) {
        fail(incident, function, __LINE__, "The directory to be created is empty!");
        return;
    }
    if (path == ".") {
        incident.reset();
        return;
    }
    size_t end = 0;
    while (end != std::string::npos) {
        end = path.find(PATH_SEPARATOR, end + 1);
        std::string prefix = path.substr(0, end);
        struct stat info;
        if (::stat(prefix.c_str(), &info) != 0) {
            if (::mkdir(prefix.c_str(), 0777) != 0) {
                fail(incident, function, __LINE__, failureText("Create", path, errno));
                return;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            fail(incident, function, __LINE__, "The path [" + prefix + "] not a directory!");
            return;
        }
    }
    incident.reset();
}

bool FileSystemFacility::exists(const std::string &path, int16_t wantedKinds, int16_t &foundKind)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    foundKind = 0;
    if ((wantedKinds & FSFLAG_FILE) && S_ISREG(info.st_mode)) {
        foundKind = FSFLAG_FILE;
        return true;
    }
    if ((wantedKinds & FSFLAG_DIRECTORY) && S_ISDIR(info.st_mode)) {
        foundKind = FSFLAG_DIRECTORY;
        return true;
    }
    return false;
}

bool FileSystemFacility::readSmallFile(const std::string &path, size_t maxBytes, std::string &bytes)
{
    // Non-blocking, so that opening a FIFO returns at once; fstat then
    // refuses it.
    Descriptor in(path, O_RDONLY | O_NONBLOCK);
    struct stat info;
    if (!in.isOpen() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        uint64_t(info.st_size) > maxBytes)
        return false;
    // One byte more than the size found is asked for: a file that grew
    // meanwhile is refused rather than read past its bound.
    std::string content(size_t(info.st_size) + 1, '\0');
    size_t filled = 0;
    for (;;) {
        const ssize_t got = ::read(in.get(), &content[filled], content.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += size_t(got);
        if (filled == content.size())
            return false;
    }
    content.resize(filled);
    bytes = std::move(content);
    return true;
}

void FileSystemFacility::copyPathRecursively(const std::string &source, const std::string &destination,
                                             Incident &incident)
{
    const char *function = "copyPathRecursively";
    struct stat info;
    if (::stat(source.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        fail(incident, function, __LINE__, "The source path[" + source + "] not exists!");
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        _copyDirectoryRecursively(source, destination, incident);
        return;
    }
    int16_t found = 0;
    if (exists(destination, FSFLAG_ANY, found)) {
        fail(incident, function, __LINE__, "The destination path[" + destination + "] already exists!");
        return;
    }
    if (copyFile(source, destination, function, incident))
        incident.reset();
}

void FileSystemFacility::_copyDirectoryRecursively(const std::string &source, const std::string &destination,
                                                   Incident &incident)
{
    const char *function = "_copyDirectoryRecursively";
    std::lock_guard<std::mutex> guard(copyLock);
    if (source == "\\" || source == "/") {
        fail(incident, function, __LINE__, "The source path cannot be root!");
        return;
    }
    if (destination == "\\" || destination == "/") {
        fail(incident, function, __LINE__, "The destination path cannot be root!");
        return;
    }
    const std::string sourceRoot = normaliseCopyRoot(source);
    const std::string destinationRoot = normaliseCopyRoot(destination);
    if (destinationRoot.empty()) {
        fail(incident, function, __LINE__, "The destination path is empty!");
        return;
    }
    if (sourceRoot.size() >= MAX_COPY_ROOT_LENGTH) {
        fail(incident, function, __LINE__, "The source path is too long!");
        return;
    }
    if (destinationRoot.size() >= MAX_COPY_ROOT_LENGTH) {
        fail(incident, function, __LINE__, "The destination path is too long!");
        return;
    }
    if (sourceRoot == destinationRoot) {
        fail(incident, function, __LINE__, "The source and destination path is the same!");
        return;
    }
    // A copy into its own tree would keep finding the folders it has just made.
    if (destinationRoot.compare(0, sourceRoot.size() + 1, sourceRoot + "/") == 0) {
        fail(incident, function, __LINE__, "The destination path is inside the source path!");
        return;
    }
    if (copyTree(sourceRoot, destinationRoot, incident))
        incident.reset();
}

void FileSystemFacility::movePath(const std::string &source, const std::string &destination, Incident &incident)
{
    if (::rename(source.c_str(), destination.c_str()) != 0) {
        fail(incident, "movePath", __LINE__,
             "Rename [" + source + "] to [" + destination + "] fail, " + systemError(errno) + "!");
        return;
    }
    incident.reset();
}

void FileSystemFacility::deleteFile(const std::string &path, Incident &incident)
{
    if (::remove(path.c_str()) != 0) {
        fail(incident, "deleteFile", __LINE__, failureText("Remove", path, errno));
        return;
    }
    incident.reset();
}

void FileSystemFacility::removePathRecursively(const std::string &path, Incident &incident)
{
    incident.reset();
    struct stat info;
    // lstat: a link (even one that leads nowhere) is removed itself, never followed.
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        deleteFile(path, incident);
        return;
    }
    removalErrno = 0;
    if (::nftw(path.c_str(), removeEntry, REMOVE_OPEN_DESCRIPTORS, FTW_PHYS | FTW_DEPTH) != 0) {
        int error = removalErrno != 0 ? removalErrno : errno;
        fail(incident, "removePathRecursively", __LINE__, failureText("Remove", path, error));
    }
}

void FileSystemFacility::makePathNotExists(const std::string &path, Incident &incident)
{
    removePathRecursively(path, incident);
}

std::string FileSystemFacility::getCurrentDirectory(Incident &incident)
{
    char buffer[1024];
    if (!::getcwd(buffer, sizeof buffer)) {
        fail(incident, "getCurrentDirectory", __LINE__, systemError(errno));
        return std::string();
    }
    incident.reset();
    return buffer;
}

uint64_t FileSystemFacility::getFreeSpaceInDirectory(const std::string &path, Incident &incident)
{
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) {
        fail(incident, "getFreeSpaceInDirectory", __LINE__,
             "statvfs [" + path + "] fail, " + systemError(errno));
        return 0;
    }
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

uint64_t FileSystemFacility::getFileSize(const std::string &path, Incident &incident)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        fail(incident, "getFileSize", __LINE__, failureText("Stat", path, errno));
        return 0;
    }
    incident.reset();
    return static_cast<uint64_t>(info.st_size);
}

} // namespace common
} // namespace quelt
