#include "PhoneCommunication.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimerEvent>
#include <algorithm>
#include <iostream>
#include <libimobiledevice/libimobiledevice.h>

#include "DBHolder.h"
#include "MsgDialog.h"
#include "ProcessObject.h"
#include "ReportLog.h"
#include "ShutdownGate.h"
#include "WorkingFolder.h"
#include "backup_manage.h"
#include "output_file.h"

using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

const char *const PAGE_ASSET_FOLDERS[] = {"/images", "/css", "/js"};

// The export notice's text at the end: the count of failed outputs whenever
// any failed, so that a partial export never reads as a whole one.
QString exportFinishedText(int written, int failed)
{
    if (failed == 0)
        return PhoneCommunication::tr("已经恢复完成！");
    if (written == 0)
        return PhoneCommunication::tr("导出失败，所选文件夹无法写入！");
    return PhoneCommunication::tr("已经恢复完成，其中%1项失败！").arg(failed);
}

} // namespace

PhoneCommunication *PhoneCommunication::Instance()
{
    return ProcessObject<PhoneCommunication>::alive();
}

PhoneCommunication *PhoneCommunication::make(DBHolder &store)
{
    return ProcessObject<PhoneCommunication>::make(store);
}

void PhoneCommunication::Release()
{
    ProcessObject<PhoneCommunication>::release();
}

void PhoneCommunication::Init()
{
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<uint32_t>("uint32_t");

    connect(this, &PhoneCommunication::add_or_remove_phone, this, &PhoneCommunication::add_or_remove_phone_impl);
    connect(this, &PhoneCommunication::despatch_callback_signal, this,
            &PhoneCommunication::despatch_callback_signal_impl);
    connect(this, &PhoneCommunication::updateBackupList, this, &PhoneCommunication::updateBackupListUI);
    connect(this, &PhoneCommunication::export_finish, this, &PhoneCommunication::export_finish_notify);

    auto catalogue = singleton<backup_manage>::instance_ptr();
    catalogue->init({(QDir::homePath() + "/Library/Application Support/MobileSync/Backup").toStdString(),
                     dataFolder().toStdString()},
                    tempFolder.toStdString());
    qDebug() << "currentdir = " << appFolder;
    catalogue->set_bin_path(appFolder.toStdString());
    catalogue->set_log_dir(WorkingFolder::path().toStdString());

    // The callbacks reach the controller only while the shutdown gate is
    // open: a worker that reports during shutdown finds nothing to call.
    catalogue->channel().set_notify_callback([this](int operation, int type, double progress, std::string msg,
                                                    std::string key) {
        if (ShutdownGate::Pass pass = ShutdownGate::process().enter())
            despatch_callback(operation, type, progress, std::move(msg), std::move(key));
    });
    catalogue->channel().set_receive_callback([this](uint32_t received, uint32_t total) {
        if (ShutdownGate::Pass pass = ShutdownGate::process().enter())
            backup_callback(received, total);
    });

    get_backup_list();

    copyPageAssets(appFolder + "/../Resources", dataFolder());
}

void PhoneCommunication::UnInit()
{
    singleton<backup_manage>::instance_ptr()->channel().set_exiting(true);
    disconnect(this, &PhoneCommunication::despatch_callback_signal, this,
               &PhoneCommunication::despatch_callback_signal_impl);
}

PhoneCommunication::PhoneCommunication(DBHolder &store) : ResultSource(store), results(store) {}

void PhoneCommunication::setFolders(const QString &application, const QString &data, const QString &temp)
{
    appFolder = application;
    setDataFolder(data);
    tempFolder = temp;
}

void PhoneCommunication::despatch_callback(int operation, int type, double progress, std::string msg,
                                           std::string key)
{
    if (!msg.empty())
        appendReportLine(*reportLogFile(), msg, key);
    emit despatch_callback_signal(operation, type, progress, msg, key,
                                  commom::details::report_channel::reporting_scan());
}

void PhoneCommunication::backup_callback(uint32_t, uint32_t) {}

void PhoneCommunication::addormovePhone(int type, std::string udid)
{
    // The result store and the widgets belong to the user-interface thread.
    QMetaObject::invokeMethod(
        this, [this, type, udid] { handleDeviceEvent(type, udid); }, Qt::QueuedConnection);
}

void PhoneCommunication::handleDeviceEvent(int type, const std::string &udid)
{
    if (type == IDEVICE_DEVICE_ADD) {
        results.attachedUdids.insert(udid);
        get_phone_list();
        emit devicesPresent(true);
        if (!results.phoneList.empty()) {
            const phone_info &first = results.phoneList.front();
            emit deviceListed(QString::fromStdString(first.device_name));
            if (!first.info_ok)
                emit connect_fail();
        }
    } else if (type == IDEVICE_DEVICE_REMOVE) {
        get_phone_list();
        results.attachedUdids.erase(udid);
        if (results.attachedUdids.empty())
            emit devicesPresent(false);
    }
    emit add_or_remove_phone(type, udid);
}

void PhoneCommunication::add_or_remove_phone_impl(int, std::string uuid)
{
    qDebug() << "device event:" << QString::fromStdString(uuid);
}

void PhoneCommunication::get_backup_list()
{
    results.backupDetails = singleton<backup_manage>::instance_ptr()->list_all_backup_details();
    emit backupListLoaded();
}

void PhoneCommunication::get_phone_list()
{
    std::vector<phone_info> &phones = results.phoneList;
    phones.clear();
    singleton<backup_manage>::instance_ptr()->ims_list_devices(phones);
    // The device lines are for the console: standard output, not the debug log.
    for (const phone_info &phone : phones)
        std::cout << phone.device_name << "\n" << phone.udid << std::endl;
}

void PhoneCommunication::get_backup()
{
    get_phone_list();
    const std::vector<phone_info> &phones = results.phoneList;
    if (phones.empty()) {
        // The page already shows a running backup: once its start is done,
        // take it back and say why.
        QMetaObject::invokeMethod(
            this,
            [this] {
                endDeviceBackup();
                emit backup_fail();
            },
            Qt::QueuedConnection);
        return;
    }
    const phone_info &first = phones.front();
    // A console line, like those of get_phone_list.
    std::cout << first.device_name << ", second : " << first.udid << std::endl;
    setBackupKey(QString::fromStdString(first.udid));
    singleton<backup_manage>::instance_ptr()->ims_backup(first.udid, dataFolder().toStdString());
}

void PhoneCommunication::cancel_backup()
{
    singleton<backup_manage>::instance_ptr()->ims_backup_cancel();
}

void PhoneCommunication::timerEvent(QTimerEvent *event)
{
    if (watchdogId == 0 || event->timerId() != watchdogId)
        return;
    stopWatchdog();
    if (moveFlow({FlowState::BackingUp}, FlowState::BackupCancelled))
        cancel_backup();
}

bool PhoneCommunication::moveFlow(std::initializer_list<FlowState> from, FlowState to)
{
    if (std::find(from.begin(), from.end(), flow) == from.end())
        return false;
    flow = to;
    return true;
}

bool PhoneCommunication::beginDeviceBackup()
{
    return moveFlow({FlowState::Idle}, FlowState::BackingUp);
}

bool PhoneCommunication::endDeviceBackup()
{
    if (!moveFlow({FlowState::BackingUp, FlowState::BackupCancelled}, FlowState::Idle))
        return false;
    stopWatchdog();
    return true;
}

bool PhoneCommunication::showScanResults()
{
    return moveFlow({FlowState::Scanning}, FlowState::Results);
}

bool PhoneCommunication::leaveResults()
{
    return moveFlow({FlowState::Scanning, FlowState::Results}, FlowState::Idle);
}

void PhoneCommunication::stopWatchdog()
{
    if (watchdogId > 0)
        killTimer(watchdogId);
    watchdogId = 0;
}

void PhoneCommunication::setExportNotice(MsgDialog *dialog)
{
    notice = dialog;
    if (!dialog)
        return;
    // Closed, the notice belongs to no export any more, though Qt deletes it
    // only once the event loop comes round to it.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (notice == dialog)
            notice = nullptr;
    });
}

MsgDialog *PhoneCommunication::exportNotice() const
{
    return notice.data();
}

void PhoneCommunication::export_finish_notify(int written, int failed)
{
    emit exportsAvailable();
    // The user may have closed the notice meanwhile.
    if (!notice)
        return;
    notice->setDlgInfo(QString(), exportFinishedText(written, failed));
    notice->setEnabled(true);
}

void PhoneCommunication::updateBackupListUI()
{
    get_backup_list();
}

void copyPageAssets(const QString &resources, const QString &folder)
{
    for (const char *assets : PAGE_ASSET_FOLDERS)
        copyFolderTree(resources + assets, folder + assets);
}

bool copyFolderTree(const QString &from, const QString &to)
{
    if (!make_output_folder(to))
        return false;
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString copy = to + "/" + entry.fileName();
        const bool copied = entry.isDir() ? copyFolderTree(entry.filePath(), copy)
                                          : copy_output_file(entry.filePath(), copy, existing_output::replace) ==
                                                output_copy::copied;
        if (!copied)
            return false;
    }
    return true;
}
