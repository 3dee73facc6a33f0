#ifndef LOOMFIX_RESULTS_RESULTFILES_H
#define LOOMFIX_RESULTS_RESULTFILES_H

#include <QString>
#include <memory>

namespace commom {
namespace details {
class backup;
}
} // namespace commom

// The text naming the backup whose results are shown; empty before the
// result page exists.
QString currentBackupKey();

// The backup whose results are shown; null when the catalogue no longer holds it.
std::shared_ptr<commom::details::backup> currentBackup();

// Empties the file a conversation page is written into, so that a writer that
// fails leaves an empty page, never the previous conversation; false when the
// file cannot be written.
bool emptyPageFile(const QString &path);

#endif
