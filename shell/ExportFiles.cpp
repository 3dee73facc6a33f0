#include "ExportFiles.h"

#include <QImage>
#include <QSaveFile>
#include <cassert>

#include "ExportNames.h"
#include "output_file.h"

void exportPhotos(const QString &folder, const std::vector<WchatAttachDataItem> &items, ExportOutcome &outcome)
{
    ExportNames names;
    exportEach(items, outcome, [&](const WchatAttachDataItem &item) {
        const QString target = folder + "/" + names.claim(item.caption, ".png");
        QImage image;
        if (!image.loadFromData(item.imageBytes))
            return false;
        QSaveFile file;
        return open_output_file(file, target, QIODevice::WriteOnly) && image.save(&file, "PNG") &&
               commit_output_file(file);
    });
}

void exportCopies(const QString &folder, const std::vector<CopyItem> &items, ExportOutcome &outcome)
{
    ExportNames names;
    exportEach(items, outcome, [&](const CopyItem &item) {
        // Each claim of the same name gives the next number; bounded by the
        // files the folder holds.
        for (QString name = names.claimCopy(item.name); !name.isNull(); name = names.claimCopy(item.name)) {
            assert(!name.contains('/'));
            const output_copy copy = copy_output_file(item.source, folder + "/" + name);
            if (copy != output_copy::other_file)
                return copy != output_copy::failed;
        }
        return false;
    });
}
