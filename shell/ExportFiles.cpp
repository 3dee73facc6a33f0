#include "ExportFiles.h"

#include <QFile>
#include <QFileInfo>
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
        const QString name = names.claimCopy(item.name);
        if (name.isNull())
            return false;
        assert(!name.contains('/'));
        return copy_file(item.source, folder + "/" + name);
    });
}

bool copy_file(const QString &source, const QString &target)
{
    if (source == target)
        return true;
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    if (QFileInfo(target).isFile())
        return true;
    return QFile::copy(source, target);
}
