#ifndef LOOMFIX_SHELL_EXPORTFILES_H
#define LOOMFIX_SHELL_EXPORTFILES_H

#include <QString>
#include <vector>

#include "ExportJob.h"
#include "RecordItems.h"

// The picture and attachment exports: one file per item in the category
// folder, named through ExportNames (one safe component, repeats numbered).

// Decodes each item's image bytes (the format found from the data) and saves
// it as caption + ".png"; an earlier file of that name is replaced.
void exportPhotos(const QString &folder, const std::vector<WchatAttachDataItem> &items, ExportOutcome &outcome);

// A local file to copy and the name it is exported under; only the name's
// last component (after "/" or "\") counts.
struct CopyItem {
    QString source;
    QString name;
};

// Copies each file byte for byte under its name. A file already in the
// folder under that name stays as it is: when it holds the same bytes the
// item counts as exported, otherwise the copy takes the next free numbered
// name ("2(2).png"), so a second export into the same folder only adds what
// is missing and a second phone's "1.png" lands beside the first one's. A
// name that leaves nothing usable ("", ".", "..") is refused.
void exportCopies(const QString &folder, const std::vector<CopyItem> &items, ExportOutcome &outcome);

#endif
