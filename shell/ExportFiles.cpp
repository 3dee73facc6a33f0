#include "ExportFiles.h"

#include <QImage>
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
        output_file file;
        return file.open(target, QIODevice::WriteOnly) && image.save(file.device(), "PNG") &&
               file.commit();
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
