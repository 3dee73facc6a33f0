#include "TemporaryHome.h"

#include <QDir>
#include <QFileInfo>

TemporaryHome::TemporaryHome() : root(QDir::tempPath() + "/loomfix-ui-XXXXXX")
{
    if (!root.isValid())
        return;
    // By its real path, as the data folder is used: pages are written only
    // into folders named by their real paths.
    const QString base = QFileInfo(root.path()).canonicalFilePath();
    for (const char *folder : {"home", "work", "tmp"})
        QDir(base).mkpath(folder);
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("TMPDIR", QFile::encodeName(base + "/tmp"));
    qunsetenv("XDG_CONFIG_HOME");
    QDir::setCurrent(base + "/work");
}
