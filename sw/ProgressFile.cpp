#include "ProgressFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace sw {

namespace {

const mode_t FILE_MODE = 0644;

// A file made afresh for this process: never an existing file, nor one a
// link left at the name points to. A stale name (a file or a link) is
// removed once, never followed.
int createExclusive(const std::string &path)
{
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, FILE_MODE);
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
        fd = ::open(path.c_str(), flags, FILE_MODE);
    return fd;
}

bool writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

ProgressFile::ProgressFile(std::string path) : path_(std::move(path)) {}

void ProgressFile::report(double percent)
{
    const int value = static_cast<int>(std::clamp(percent, 0.0, static_cast<double>(DONE)));
    if (value <= last_ || discarded_)
        return;
    const std::string temporary = path_ + ".tmp";
    const int fd = createExclusive(temporary);
    if (fd < 0)
        return;
    const bool written = writeAll(fd, std::to_string(value));
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return;
    }
    if (std::rename(temporary.c_str(), path_.c_str()) == 0)
        last_ = value;
}

void ProgressFile::discard()
{
    discarded_ = true;
    ::unlink(path_.c_str());
}

} // namespace sw
