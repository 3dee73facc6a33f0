#include "TemporaryHome.h"

#include <QDir>

TemporaryHome::TemporaryHome() : root(QDir::tempPath() + "/loomfix-ui-XXXXXX")
{
    if (!root.isValid())
        return;
    for (const char *folder : {"home", "work", "tmp"})
        QDir(root.path()).mkpath(folder);
    qputenv("HOME", QFile::encodeName(root.path() + "/home"));
    qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
    qunsetenv("XDG_CONFIG_HOME");
    QDir::setCurrent(root.path() + "/work");
}
