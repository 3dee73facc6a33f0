#include "PhoneCommunication.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimerEvent>
#include <algorithm>
#include <iostream>
#include <libimobiledevice/libimobiledevice.h>

#include "EventHandler.h"
#include "GlobalManager.h"
#include "MsgDialog.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "ProcessObject.h"
#include "ReportLog.h"
#include "ScanHeadWidget.h"
#include "ShutdownGate.h"
#include "TavrinWindow.h"
#include "ToolHeadWidget.h"
#include "WorkingFolder.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

const char *const PAGE_ASSET_FOLDERS[] = {"/images", "/css", "/js"};

PageConnectedWidget *connectedPage()
{
    return GlobalManager::Instance()->getMainDialog()->connectedPage();
}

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
    connect(this, SIGNAL(despatch_callback_signal(int, int, double, std::string, std::string, quint64)), this,
            SLOT(despatch_callback_signal_impl(int, int, double, std::string, std::string, quint64)));
    connect(this, SIGNAL(updateUI(int)), this, SLOT(updateDBPageUI(int)));
    connect(this, SIGNAL(updateBackupList()), this, SLOT(updateBackupListUI()));
    connect(this, SIGNAL(export_finish(int, int)), this, SLOT(export_finish_notify(int, int)));
    connect(this, SIGNAL(backup_fail()), this, SLOT(backup_fail_notify()));
    connect(this, SIGNAL(connect_fail()), this, SLOT(connect_fail_notify()));

    GlobalManager *global = GlobalManager::Instance();
    auto catalogue = singleton<backup_manage>::instance_ptr();
    catalogue->init({(QDir::homePath() + "/Library/Application Support/MobileSync/Backup").toStdString(),
                     global->getAppdataDir().toStdString()},
                    global->getTempDir().toStdString());
    qDebug() << "currentdir = " << global->getCurrentDir();
    catalogue->set_bin_path(global->getCurrentDir().toStdString());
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

    copyPageAssets(global->getCurrentDir() + "/../Resources", global->getAppdataDir());
}

void PhoneCommunication::UnInit()
{
    singleton<backup_manage>::instance_ptr()->channel().set_exiting(true);
    disconnect(this, SIGNAL(despatch_callback_signal(int, int, double, std::string, std::string, quint64)), this,
               SLOT(despatch_callback_signal_impl(int, int, double, std::string, std::string, quint64)));
}

PhoneCommunication::PhoneCommunication() : ResultSource(*GlobalManager::Instance()->getDBHolder())
{
    setDataFolder(GlobalManager::Instance()->getAppdataDir());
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
    GlobalManager *global = GlobalManager::Instance();
    DBHolder *store = global->getDBHolder();
    TavrinWindow *window = global->getMainDialog();
    if (type == IDEVICE_DEVICE_ADD) {
        store->attachedUdids.insert(udid);
        get_phone_list();
        window->autoSwitch2ConnectPage(true);
        if (!store->phoneList.empty()) {
            const phone_info &first = store->phoneList.front();
            connectedPage()->updateLabelInfo(QString::fromStdString(first.device_name), tr("设备已连接"));
            if (!first.info_ok)
                emit connect_fail();
        }
    } else if (type == IDEVICE_DEVICE_REMOVE) {
        get_phone_list();
        store->attachedUdids.erase(udid);
        if (store->attachedUdids.empty())
            window->autoSwitch2ConnectPage(false);
    }
    emit add_or_remove_phone(type, udid);
}

void PhoneCommunication::add_or_remove_phone_impl(int, std::string uuid)
{
    qDebug() << "device event:" << QString::fromStdString(uuid);
}

void PhoneCommunication::get_backup_list()
{
    GlobalManager *global = GlobalManager::Instance();
    global->getDBHolder()->backupDetails = singleton<backup_manage>::instance_ptr()->list_all_backup_details();
    global->getEventHandler()->insertBackupList();
}

void PhoneCommunication::get_phone_list()
{
    std::vector<phone_info> &phones = GlobalManager::Instance()->getDBHolder()->phoneList;
    phones.clear();
    singleton<backup_manage>::instance_ptr()->ims_list_devices(phones);
    // The device lines are for the console: standard output, not the debug log.
    for (const phone_info &phone : phones)
        std::cout << phone.device_name << "\n" << phone.udid << std::endl;
}

void PhoneCommunication::get_backup()
{
    GlobalManager *global = GlobalManager::Instance();
    get_phone_list();
    const std::vector<phone_info> &phones = global->getDBHolder()->phoneList;
    if (phones.empty()) {
        // The page already shows a running backup: once its start is done,
        // take it back and say why.
        QMetaObject::invokeMethod(
            this,
            [this, global] {
                PageConnectedWidget *connected = connectedPage();
                connected->showBackupProgress(false);
                connected->stopGif();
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
    singleton<backup_manage>::instance_ptr()->ims_backup(first.udid, global->getAppdataDir().toStdString());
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

void PhoneCommunication::backup_fail_notify()
{
    auto *dialog = new MsgDialog(GlobalManager::Instance()->getMainDialog());
    dialog->Init(true);
    dialog->setModal(true);
    dialog->setDlgInfo(tr("温馨提示"), tr("扫描失败，连接被中断，请重新连接手机，或使用iTunes备份恢复！"));
    dialog->show();
}

void PhoneCommunication::connect_fail_notify()
{
    TavrinWindow *window = GlobalManager::Instance()->getMainDialog();
    const int shown = window->getCurrentBottomPage();
    if (shown != TavrinWindow::PAGE_CONNECT && shown != TavrinWindow::PAGE_BACKUP_LIST &&
        shown != TavrinWindow::PAGE_CONNECTED)
        return;
    window->modeTabs()->clickLeftTab();
    GlobalManager::Instance()->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_TIP);
}

void PhoneCommunication::setExportNotice(MsgDialog *dialog)
{
    notice = dialog;
}

MsgDialog *PhoneCommunication::exportNotice() const
{
    return notice.data();
}

void PhoneCommunication::export_finish_notify(int written, int failed)
{
    GlobalManager::Instance()->getDetailDB()->getBottomTool()->setExportsEnabled(true);
    // The user may have closed the notice meanwhile.
    if (!notice)
        return;
    notice->setDlgInfo(QString(), exportFinishedText(written, failed));
    notice->setEnabled(true);
}

void PhoneCommunication::updateBackupListUI()
{
    GlobalManager *global = GlobalManager::Instance();
    TavrinWindow *window = global->getMainDialog();
    PageDetailDBWidget *page = global->getDetailDB();
    get_backup_list();
    window->scanHead()->startGif();
    window->changeToolPage(TavrinWindow::TOOL_SCAN);
    page->updateItemText(PageDetailDBWidget::rowOf(ResultCategory::WEIXIN));
    const auto &details = global->getDBHolder()->backupDetails;
    const auto found = details.find(backupKey().toStdString());
    if (found != details.end())
        page->changeLabelName(QString::fromStdString(found->second->device_name));
    global->getEventHandler()->switchBottomPage(TavrinWindow::PAGE_RESULTS);
}

void copyPageAssets(const QString &resources, const QString &folder)
{
    for (const char *assets : PAGE_ASSET_FOLDERS)
        copyFolderTree(resources + assets, folder + assets);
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
