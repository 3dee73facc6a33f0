#include "output_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cassert>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read at a time when two files are compared or one is copied.
const qint64 COPY_CHUNK = 64 * 1024;
// Names tried for a temporary: one is taken only when something (a planted
// link, say) already lies there.
const int TEMPORARY_TRIES = 16;
const char *const TEMPORARY_PREFIX = ".output-";
// New files and folders get these, less the umask, as any new file does.
const mode_t FILE_MODE = 0666;
const mode_t FOLDER_MODE = 0777;

QByteArray temporary_name()
{
    return TEMPORARY_PREFIX + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// Whether the path steps up with "..": where it leads would be found from its
// text alone, and it may lead out of the folder it starts in.
bool steps_up(const QString &path)
{
    return path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

bool is_link(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool is_real_folder(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The path of the folder that fd holds open, with every link resolved; empty
// when it cannot be read.
QByteArray opened_path(int fd)
{
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.constData(), path.data(), static_cast<size_t>(path.size()));
    if (length < 0 || length >= path.size())
        return QByteArray();
    path.truncate(static_cast<int>(length));
    return path;
}

bool same_bytes(QFile &a, QFile &b)
{
    if (a.size() != b.size())
        return false;
    for (;;) {
        const QByteArray left = a.read(COPY_CHUNK);
        const QByteArray right = b.read(COPY_CHUNK);
        if (left != right)
            return false;
        if (left.isEmpty())
            return a.atEnd() && b.atEnd();
    }
}

// file takes over the descriptor fd; fd is closed when it cannot.
bool adopt(QFile &file, int fd, QIODevice::OpenMode mode)
{
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool copy_bytes(QIODevice &from, QIODevice &to)
{
    for (;;) {
        const QByteArray chunk = from.read(COPY_CHUNK);
        if (chunk.isEmpty())
            return from.atEnd();
        if (to.write(chunk) != chunk.size())
            return false;
    }
}

} // namespace

bool make_output_folder(const QString &folder)
{
    if (steps_up(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    if (is_link(path) && ::unlink(path.constData()) != 0)
        return false;
    if (::mkdir(path.constData(), FOLDER_MODE) != 0 && errno != EEXIST)
        return false;
    return is_real_folder(path);
}

output_file::~output_file()
{
    discard();
    if (folder_ >= 0)
        ::close(folder_);
}

bool output_file::open(const QString &path, QIODevice::OpenMode mode)
{
    return aim(path) && create(mode);
}

bool output_file::commit()
{
    if (!file_.isOpen())
        return false;
    // Not synced to the disk: an output can be written again, and the rename
    // never leaves a half-written file at the name.
    const bool whole = file_.error() == QFileDevice::NoError && file_.flush();
    file_.close();
    // A rename replaces whatever holds the name, a link included, and never
    // follows it.
    const bool placed = whole && ::renameat(folder_, temporary_.constData(), folder_, name_.constData()) == 0;
    if (placed)
        temporary_.clear();
    discard();
    return placed;
}

bool output_file::aim(const QString &path)
{
    assert(folder_ < 0);
    if (steps_up(path))
        return false;
    const QFileInfo target(path);
    name_ = QFile::encodeName(target.fileName());
    if (name_.isEmpty() || name_ == ".")
        return false;
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(target.absolutePath()));
    folder_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The folder opened must be the one named: a link anywhere on the way
    // leads elsewhere, and the system's own path of the folder shows it.
    return folder_ >= 0 && opened_path(folder_) == folder && at_name() != entry::other;
}

output_file::entry output_file::at_name() const
{
    struct stat status;
    if (::fstatat(folder_, name_.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? entry::none : entry::other;
    if (S_ISREG(status.st_mode))
        return entry::file;
    return S_ISLNK(status.st_mode) ? entry::link : entry::other;
}

bool output_file::create(QIODevice::OpenMode mode)
{
    assert(temporary_.isEmpty());
    for (int tries = 0; tries < TEMPORARY_TRIES; ++tries) {
        const QByteArray name = temporary_name();
        const int fd =
            ::openat(folder_, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FILE_MODE);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        temporary_ = name;
        if (adopt(file_, fd, mode))
            return true;
        discard();
        return false;
    }
    return false;
}

bool output_file::same_bytes_as(QFile &source) const
{
    // Not blocking: a FIFO planted at the name must not hold the export up.
    const int fd = ::openat(folder_, name_.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    QFile target;
    return adopt(target, fd, QIODevice::ReadOnly) && same_bytes(source, target);
}

void output_file::discard()
{
    file_.close();
    if (!temporary_.isEmpty())
        ::unlinkat(folder_, temporary_.constData(), 0);
    temporary_.clear();
}

output_copy copy_output_file(const QString &source, const QString &target, existing_output existing)
{
    if (source == target)
        return output_copy::same_bytes;
    QFile in(source);
    if (source.isEmpty() || !QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        return output_copy::failed;
    output_file out;
    if (!out.aim(target))
        return output_copy::failed;
    if (existing == existing_output::keep && out.at_name() == output_file::entry::file)
        return out.same_bytes_as(in) ? output_copy::same_bytes : output_copy::other_file;
    return out.create(QIODevice::WriteOnly) && copy_bytes(in, out.file_) && out.commit() ? output_copy::copied
                                                                                          : output_copy::failed;
}
