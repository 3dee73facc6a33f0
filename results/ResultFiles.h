#ifndef LOOMFIX_RESULTS_RESULTFILES_H
#define LOOMFIX_RESULTS_RESULTFILES_H

#include <QString>

// The text naming the backup whose results are shown; empty when there is no
// result page.
QString currentBackupKey();

// Empties the file a conversation page is written into, so that a writer that
// fails leaves an empty page, never the previous conversation; false when the
// file cannot be written.
bool emptyPageFile(const QString &path);

#endif
