#include "WorkingFolder.h"

#include <QDir>

namespace {

QString &folder()
{
    static QString captured;
    return captured;
}

} // namespace

void WorkingFolder::capture()
{
    folder() = QDir::currentPath();
}

QString WorkingFolder::path()
{
    if (folder().isEmpty())
        capture();
    return folder();
}

QString WorkingFolder::file(const QString &name)
{
    return path() + "/" + name;
}
