#include "ResultFiles.h"

#include <QFile>


bool emptyPageFile(const QString &path)
{
    QFile page(path);
    return page.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
