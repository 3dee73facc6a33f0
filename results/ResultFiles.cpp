#include "ResultFiles.h"

#include <QFile>

#include "GlobalManager.h"
#include "PageDetailDBWidget.h"

QString currentBackupKey()
{
    const PageDetailDBWidget *results = GlobalManager::Instance()->getDetailDB();
    return results ? results->currentBackupKey : QString();
}

bool emptyPageFile(const QString &path)
{
    QFile page(path);
    return page.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
