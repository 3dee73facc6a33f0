#ifndef LOOMFIX_CHATAPPS_OUTPUT_FILE_H
#define LOOMFIX_CHATAPPS_OUTPUT_FILE_H

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

// A page, table or picture is written into a file beside its target and put
// in the target's place by commit_output_file only when whole: a failed write
// (a full disk) leaves an earlier file as it was. Only a regular file is
// replaced: a device, a FIFO or a folder of that name is refused, never
// renamed over. False when the file cannot be opened.
inline bool open_output_file(QSaveFile &file, const QString &path, QIODevice::OpenMode mode)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile())
        return false;
    file.setFileName(path);
    return file.open(mode);
}

// Puts a whole output file in place; false, leaving the target as it was,
// when any of its bytes could not be written. The explicit flush is what
// sees a write that fails in the last buffer: commit alone misses it.
inline bool commit_output_file(QSaveFile &file)
{
    return file.flush() && file.commit();
}

#endif
