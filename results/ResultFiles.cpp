#include "ResultFiles.h"

#include <QFile>

#include "GlobalManager.h"
#include "PageDetailDBWidget.h"
#include "backup.h"
#include "backup_manage.h"
#include "singleton.h"

QString currentBackupKey()
{
    const PageDetailDBWidget *results = GlobalManager::Instance()->getDetailDB();
    return results ? results->currentBackupKey : QString();
}

std::shared_ptr<commom::details::backup> currentBackup()
{
    if (!GlobalManager::Instance()->getDetailDB())
        return nullptr;
    const auto catalogue = commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    return catalogue->get(currentBackupKey().toUtf8().toStdString());
}

bool emptyPageFile(const QString &path)
{
    QFile page(path);
    return page.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
