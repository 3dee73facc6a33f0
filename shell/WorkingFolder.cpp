#include "WorkingFolder.h"

#include <QDir>
#include <cassert>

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
    assert(!folder().isEmpty() && "WorkingFolder::capture runs at start-up");
    return folder();
}

QString WorkingFolder::file(const QString &name)
{
    return path() + "/" + name;
}
