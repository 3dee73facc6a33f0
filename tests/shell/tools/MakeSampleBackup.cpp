// Makes a synthetic sample backup for a first run of the application:
//
//   make_sample_backup <search folder>
//
// When the search folder (normally ~/Library/Application Support/MobileSync/
// Backup) holds no backup yet, writes one into its subfolder "loomfix-sample":
// messages with deleted ones, contacts with a deleted one, a note with an
// attachment, a calendar event, a reminder, Safari history and thumbnails.
// A folder that already holds a backup is left untouched.
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "WholeScanFixture.h"

namespace {

const char *const SAMPLE_FOLDER = "loomfix-sample";

bool holdsBackup(const QDir &searchFolder)
{
    if (searchFolder.exists("Info.plist"))
        return true;
    for (const QFileInfo &sub : searchFolder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(sub.filePath() + "/Info.plist"))
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_backup <search folder>\n");
        return 2;
    }
    const QDir searchFolder(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    if (holdsBackup(searchFolder)) {
        std::printf("%s already holds a backup: no sample made\n", qPrintable(searchFolder.path()));
        return 0;
    }
    const QString folder = searchFolder.filePath(SAMPLE_FOLDER);
    testsupport::BackupBuilder sample = testsupport::wholeBackup(folder.toStdString());
    sample.info("Loomfix 样例 iPhone", "LOOMFIXSAMPLE", 600000000).writeManifestDb();
    std::printf("made the sample backup %s\n", qPrintable(folder));
    return 0;
}
