#include "CurrentBackup.h"

#include "GlobalManager.h"
#include "PageDetailDBWidget.h"
#include "backup_manage.h"
#include "singleton.h"

std::shared_ptr<commom::details::backup> currentBackup()
{
    const PageDetailDBWidget *results = GlobalManager::Instance()->getDetailDB();
    if (!results)
        return nullptr;
    const auto catalogue = commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    return catalogue->get(results->currentBackupKey.toUtf8().toStdString());
}
