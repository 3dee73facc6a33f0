#include "CurrentBackup.h"

#include "ResultFiles.h"
#include "backup_manage.h"
#include "singleton.h"

std::shared_ptr<commom::details::backup> currentBackup()
{
    const QString key = currentBackupKey();
    if (key.isNull())
        return nullptr;
    const auto catalogue = commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    return catalogue->get(key.toUtf8().toStdString());
}
