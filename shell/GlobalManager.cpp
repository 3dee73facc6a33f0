#include "GlobalManager.h"

#include "EventHandler.h"
#include "HeadImageCache.h"
#include "PhoneCommunication.h"
#include "ProcessObject.h"

GlobalManager *GlobalManager::Instance()
{
    return ProcessObject<GlobalManager>::get();
}

void GlobalManager::Release()
{
    ProcessObject<GlobalManager>::release();
}

GlobalManager::GlobalManager()
{
    PhoneCommunication *controller = PhoneCommunication::make(dbHolder);
    eventHandler = new EventHandler(*controller, dbHolder, httpHelper);
    httpHelper.init();
}

GlobalManager::~GlobalManager()
{
    delete eventHandler;
    eventHandler = nullptr;
}

void GlobalManager::setCurrentDir(const QString &dir)
{
    currentDir = dir;
    shareFolders();
}

void GlobalManager::setAppdataDir(const QString &dir)
{
    appdataDir = dir;
    HeadImageCache::setDataFolder(dir);
    shareFolders();
}

void GlobalManager::setTempDir(const QString &dir)
{
    tempDir = dir;
    shareFolders();
}

void GlobalManager::shareFolders()
{
    if (PhoneCommunication *controller = PhoneCommunication::Instance())
        controller->setFolders(currentDir, appdataDir, tempDir);
}

void GlobalManager::setAppStatus(int status)
{
    PhoneCommunication *controller = PhoneCommunication::Instance();
    if (!controller)
        return;
    if (status == APP_BACKING_UP)
        controller->beginDeviceBackup();
    else
        controller->endDeviceBackup();
}

int GlobalManager::getAppStatus() const
{
    const PhoneCommunication *controller = PhoneCommunication::Instance();
    return controller && controller->deviceBackupRuns() ? APP_BACKING_UP : APP_IDLE;
}
