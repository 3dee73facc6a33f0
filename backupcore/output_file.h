#ifndef LOOMFIX_BACKUPCORE_OUTPUT_FILE_H
#define LOOMFIX_BACKUPCORE_OUTPUT_FILE_H

#include <QByteArray>
#include <QFile>
#include <QString>

// Output files of pages, tables, pictures and copies, and the folders that
// hold them. Whoever can write into an export folder can plant symbolic links
// there at any moment, at a file's name or at a folder's; nothing here ever
// follows one, so nothing written lands outside the folder it was meant for.
// Nor is a path taken that steps up with "..": each of them refuses it.

// Makes folder (one level) when it is missing; a link at its name is removed,
// never followed. True when a real folder is there afterwards; false for a
// path that steps up with "..".
bool make_output_folder(const QString &folder);

// How a byte copy into an output folder ended.
enum class output_copy {
    copied,     // the target now holds a copy of the source
    same_bytes, // the target already held the same bytes (or is the source)
    other_file, // a different regular file holds the name: left as it is
    failed,     // no source file, something else at the name, or the copy failed
};

// What a copy does with a regular file that already holds the target's name.
enum class existing_output {
    keep,    // left as it is (output_copy tells whether it holds the same bytes)
    replace, // replaced by the copy
};

// Copies source to target, byte for byte, through an output file; a link at
// the name is replaced, never followed.
output_copy copy_output_file(const QString &source, const QString &target,
                             existing_output existing = existing_output::keep);

// One output file. It is written under a temporary name of its own, created
// afresh (never opened through a link) in the target's folder, and renamed
// over the target only when whole: a failed write (a full disk) leaves an
// earlier file as it was, and a rename replaces a link at the name without
// following it. The target's folder is held open from the start and refused
// unless it is the very folder its path names, reached through no link at
// all; a link planted in its place, or in place of any folder above it,
// meanwhile changes nothing. So the paths given must name folders by their
// real paths. The temporary never stays: whatever fails, and when the object
// goes without a commit, it is removed.
class output_file {
public:
    output_file() = default;
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    // Opens the temporary of path for writing (mode: WriteOnly, with Text or
    // not). False when the path steps up with "..", when the folder is not
    // reached by its path, when a folder, a device or a FIFO holds the name
    // (only a regular file or a link is replaced), or when the temporary
    // cannot be made.
    bool open(const QString &path, QIODevice::OpenMode mode);
    // What is written goes here; valid while the file is open.
    QIODevice *device() { return &file_; }
    // Puts the whole file in place of the target; false, leaving the target
    // as it was, when any of its bytes could not be written. The explicit
    // flush is what sees a write that fails in the last buffer.
    bool commit();

private:
    friend output_copy copy_output_file(const QString &source, const QString &target, existing_output existing);

    // What holds the output's name in its folder now.
    enum class entry { none, file, link, other };

    // Opens the folder of path and takes its name; false for a folder that
    // is missing or not reached by its path, for a name that is no file
    // name, or when something other than a file or a link holds it.
    bool aim(const QString &path);
    entry at_name() const;
    bool create(QIODevice::OpenMode mode);
    bool same_bytes_as(QFile &source) const;
    // Closes the file and removes the temporary, when there is one.
    void discard();

    int folder_ = -1;
    QByteArray name_;
    QByteArray temporary_;
    QFile file_;
};

#endif
