#ifndef LOOMFIX_RESULTS_RESULTFILES_H
#define LOOMFIX_RESULTS_RESULTFILES_H

#include <QString>

// Empties the file a conversation page is written into, so that a writer that
// fails leaves an empty page, never the previous conversation; false when the
// file cannot be written.
bool emptyPageFile(const QString &path);

#endif
