#include "GlobalManager.h"

#include "EventHandler.h"
#include "HeadImageCache.h"
#include "PhoneCommunication.h"
#include "ProcessObject.h"
#include "TavrinWindow.h"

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
    eventHandler = new EventHandler;
    httpHelper.init();
}

GlobalManager::~GlobalManager()
{
    delete eventHandler;
    eventHandler = nullptr;
}

TavrinWindow *GlobalManager::getMainDialog() const
{
    return static_cast<TavrinWindow *>(mainWindow);
}

void GlobalManager::setAppdataDir(const QString &dir)
{
    appdataDir = dir;
    HeadImageCache::setDataFolder(dir);
    // A controller made earlier takes it at once; a later one takes it when made.
    if (PhoneCommunication *controller = ProcessObject<PhoneCommunication>::alive())
        controller->setDataFolder(dir);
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
