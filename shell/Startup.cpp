#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <libimobiledevice/libimobiledevice.h>

#include "GlobalManager.h"
#include "ImsDevice.h"
#include "PhoneCommunication.h"
#include "ReportLog.h"
#include "ShutdownGate.h"
#include "TavrinWindow.h"
#include "backup_manage.h"

using commom::details::backup_manage;
using commom::utils::singleton;

void onDeviceEvent(int event, const std::string &udid, int, void *)
{
    if (event != IDEVICE_DEVICE_ADD && event != IDEVICE_DEVICE_REMOVE)
        return;
    ShutdownGate::Pass pass = ShutdownGate::process().enter();
    if (!pass)
        return;
    if (PhoneCommunication *controller = PhoneCommunication::Instance())
        controller->addormovePhone(event, udid);
}

namespace {

const char *const QT_CATALOGUE = "qtbase_zh_CN";

// Qt's own texts (the folder chooser, the standard buttons) in the language
// of the rest of the interface; English when the catalogue is not installed.
void installQtTranslation(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (translator->load(QT_CATALOGUE, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}

} // namespace

RunningApplication startApplication(QApplication &app)
{
    // Under a file-size limit a write that passes it fails and is counted,
    // as on a full disk, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    installQtTranslation(app);
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!QDir(configFolder).exists())
        QDir().mkpath(configFolder);
    // The pages shown are written into the data folder, and output files go
    // into real folders only: a data folder reached through a link is used by
    // its real path.
    const QString realFolder = QFileInfo(configFolder).canonicalFilePath();
    const QString dataFolder = realFolder.isEmpty() ? configFolder : realFolder;
    const QString tempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    GlobalManager *global = GlobalManager::Instance();
    global->setApplication(&app);
    global->setCurrentDir(QCoreApplication::applicationDirPath());
    global->setAppdataDir(dataFolder);
    global->setTempDir(tempFolder);

    RunningApplication running;
    running.window = std::make_unique<TavrinWindow>();
    running.window->show();

    PhoneCommunication::Instance()->Init();
    running.catalogue = singleton<backup_manage>::instance_ptr();
    running.log = reportLogFile();
    running.log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);

    quelt::ims::ImsDevice::staticInitializer();
    quelt::ims::ImsDevice::registerDeviceEventCallback(onDeviceEvent, nullptr);
    return running;
}

void stopApplication(RunningApplication &running)
{
    ShutdownGate::process().close();
    running.catalogue->channel().set_exiting(true);
    quelt::ims::ImsDevice::clearDeviceEventCallbacks();

    PhoneCommunication::Release();
    GlobalManager::Release();
    running.log.reset();
    running.catalogue.reset();
    running.window.reset();
}

void finishProcess(int code)
{
    std::fflush(nullptr);
    std::quick_exit(code);
}
