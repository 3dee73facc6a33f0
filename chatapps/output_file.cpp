#include "output_file.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Read at a time when two files are compared.
const qint64 COMPARE_CHUNK = 64 * 1024;

// Removes a symbolic link at path (dangling or not); true when none is left.
bool remove_link(const QString &path)
{
    return !QFileInfo(path).isSymLink() || QFile::remove(path);
}

bool same_bytes(const QString &one, const QString &other)
{
    QFile a(one);
    QFile b(other);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    for (;;) {
        const QByteArray left = a.read(COMPARE_CHUNK);
        const QByteArray right = b.read(COMPARE_CHUNK);
        if (left != right)
            return false;
        if (left.isEmpty())
            return a.atEnd() && b.atEnd();
    }
}

} // namespace

bool open_output_file(QSaveFile &file, const QString &path, QIODevice::OpenMode mode)
{
    // Writing through a link would replace the file it points to.
    if (!remove_link(path))
        return false;
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile())
        return false;
    file.setFileName(path);
    return file.open(mode);
}

bool commit_output_file(QSaveFile &file)
{
    return file.flush() && file.commit();
}

output_copy copy_output_file(const QString &source, const QString &target)
{
    if (source == target)
        return output_copy::same_bytes;
    if (source.isEmpty() || !QFileInfo(source).isFile() || !remove_link(target))
        return output_copy::failed;
    const QFileInfo existing(target);
    if (existing.isFile())
        return same_bytes(source, target) ? output_copy::same_bytes : output_copy::other_file;
    if (existing.exists())
        return output_copy::failed;
    // QFile::copy never replaces what appears at the name meanwhile.
    return QFile::copy(source, target) ? output_copy::copied : output_copy::failed;
}
