#include "PhoneCommunication.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "GlobalManager.h"
#include "ProcessObject.h"
#include "ReportLog.h"
#include "ShutdownGate.h"
#include "WorkingFolder.h"
#include "backup_manage.h"

using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

const char *const PAGE_ASSET_FOLDERS[] = {"/images", "/css", "/js"};

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

PhoneCommunication *PhoneCommunication::Instance()
{
    return ProcessObject<PhoneCommunication>::get();
}

void PhoneCommunication::Release()
{
    ProcessObject<PhoneCommunication>::release();
}

void PhoneCommunication::Init()
{
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<uint32_t>("uint32_t");

    connect(this, SIGNAL(add_or_remove_phone(int, std::string)), this,
            SLOT(add_or_remove_phone_impl(int, std::string)));
    connect(this, SIGNAL(despatch_callback_signal(int, int, double, std::string, std::string)), this,
            SLOT(despatch_callback_signal_impl(int, int, double, std::string, std::string)));

    GlobalManager *global = GlobalManager::Instance();
    auto catalogue = singleton<backup_manage>::instance_ptr();
    catalogue->init({utf8(QDir::homePath() + "/Library/Application Support/MobileSync/Backup"),
                     utf8(global->getAppdataDir())},
                    utf8(global->getTempDir()));
    qDebug() << "currentdir = " << global->getCurrentDir();
    catalogue->set_bin_path(utf8(global->getCurrentDir()));
    catalogue->set_log_dir(utf8(WorkingFolder::path()));

    // The callbacks reach the controller only while the shutdown gate is
    // open: a worker that reports during shutdown finds nothing to call.
    catalogue->notify_callback = [this](int operation, int type, double progress, std::string msg,
                                        std::string key) {
        if (ShutdownGate::Pass pass = ShutdownGate::process().enter())
            despatch_callback(operation, type, progress, std::move(msg), std::move(key));
    };
    catalogue->receive_callback = [this](uint32_t received, uint32_t total) {
        if (ShutdownGate::Pass pass = ShutdownGate::process().enter())
            backup_callback(received, total);
    };

    get_backup_list();

    const QString from = global->getCurrentDir() + "/../Resources";
    const QString to = global->getAppdataDir();
    for (const char *folder : PAGE_ASSET_FOLDERS)
        copyFolderTree(from + folder, to + folder);
}

void PhoneCommunication::UnInit()
{
    singleton<backup_manage>::instance_ptr()->exiting.exchange(true);
    disconnect(this, SIGNAL(despatch_callback_signal(int, int, double, std::string, std::string)), this,
               SLOT(despatch_callback_signal_impl(int, int, double, std::string, std::string)));
}

void PhoneCommunication::despatch_callback(int operation, int type, double progress, std::string msg,
                                           std::string key)
{
    if (!msg.empty())
        appendReportLine(*reportLogFile(), msg, key);
    emit despatch_callback_signal(operation, type, progress, msg, key);
}

void PhoneCommunication::backup_callback(uint32_t, uint32_t) {}

void PhoneCommunication::addormovePhone(int type, std::string udid)
{
    emit add_or_remove_phone(type, udid);
}

void PhoneCommunication::add_or_remove_phone_impl(int, std::string uuid)
{
    qDebug() << "device event:" << QString::fromStdString(uuid);
}

void PhoneCommunication::despatch_callback_signal_impl(int, int, double, std::string, std::string) {}

void PhoneCommunication::get_backup_list()
{
    GlobalManager::Instance()->getDBHolder()->backupDetails =
        singleton<backup_manage>::instance_ptr()->list_all_backup_details();
}

bool copyFolderTree(const QString &from, const QString &to)
{
    QDir target(to);
    if (!target.exists() && !target.mkdir(target.absolutePath()))
        return false;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString copy = to + "/" + entry.fileName();
        if (entry.isDir()) {
            if (!copyFolderTree(entry.filePath(), copy))
                return false;
            continue;
        }
        if (QFileInfo::exists(copy))
            QFile::remove(copy);
        if (!QFile::copy(entry.filePath(), copy))
            return false;
    }
    return true;
}
