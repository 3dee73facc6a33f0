#ifndef LOOMFIX_CHATAPPS_OUTPUT_FILE_H
#define LOOMFIX_CHATAPPS_OUTPUT_FILE_H

#include <QSaveFile>
#include <QString>

// Output files of pages, tables, pictures and copies. A symbolic link found
// at an output name is the thing replaced, never followed: nothing an export
// writes lands outside its folder.

// A page, table or picture is written into a file beside its target and put
// in the target's place by commit_output_file only when whole: a failed write
// (a full disk) leaves an earlier file as it was. Only a regular file or a
// link is replaced: a device, a FIFO or a folder of that name is refused,
// never renamed over. False when the file cannot be opened.
bool open_output_file(QSaveFile &file, const QString &path, QIODevice::OpenMode mode);

// Puts a whole output file in place; false, leaving the target as it was,
// when any of its bytes could not be written. The explicit flush is what
// sees a write that fails in the last buffer: commit alone misses it.
bool commit_output_file(QSaveFile &file);

// How a byte copy into an output folder ended.
enum class output_copy {
    copied,     // the target now holds a copy of the source
    same_bytes, // the target already held the same bytes (or is the source)
    other_file, // a different regular file holds the name: left as it is
    failed,     // no source file, something else at the name, or the copy failed
};

// Copies source to target, byte for byte, never replacing a regular file.
output_copy copy_output_file(const QString &source, const QString &target);

#endif
