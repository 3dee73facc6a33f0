#include "EventHandler.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DBHolder.h"
#include "ExportCategories.h"
#include "HttpHelper.h"
#include "MsgDialog.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "PageTwoWidget.h"
#include "PhoneCommunication.h"
#include "StatusHeadWidget.h"
#include "ToolHeadWidget.h"
#include "WindowPages.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

// A folder the user picks, from the home folder on; empty when cancelled.
QString pickFolder(QWidget *window)
{
    return QFileDialog::getExistingDirectory(window, QObject::tr("选择备份文件目录"), QDir::homePath(),
                                             QFileDialog::ShowDirsOnly);
}

// A modal question over the window; true when answered with OK.
bool confirm(QWidget *window, const QString &text)
{
    auto *question = new MsgDialog(window);
    question->Init(false);
    question->setModal(true);
    question->setDlgInfo(QObject::tr("Quelt苹果Loomfix"), text);
    question->show();
    return question->exec() == QDialog::Accepted;
}

} // namespace

EventHandler::EventHandler(PhoneCommunication &controller, DBHolder &store, HttpHelper &links)
    : controller(controller), store(store), links(links)
{
}

void EventHandler::attach(const Pages &pages)
{
    window = pages.window;
    backupList = pages.backupList;
    modeTabs = pages.modeTabs;
    statusHead = pages.statusHead;
    connected = pages.connected;
    results = pages.results;
}

void EventHandler::enableExports(bool on)
{
    results->setExportEnabled(on);
}

void EventHandler::quitApplication()
{
    bool quit = true;
    if (controller.resultsShown())
        quit = confirm(window, QObject::tr("你确认要关闭软件吗？现在关闭，扫描结果将不会保存"));
    else if (controller.deviceBackupRuns())
        quit = confirm(window, QObject::tr("确认关闭软件？现在关闭，备份将终止！"));
    if (!quit)
        return;
    controller.UnInit();
    QCoreApplication::quit();
}

void EventHandler::switchBottomPage(int page)
{
    emit bottomPageRequested(page);
}

void EventHandler::resolve()
{
    switchBottomPage(WindowPages::PAGE_GUIDE);
}

void EventHandler::reConnect()
{
    controller.get_phone_list();
    const std::vector<phone_info> &phones = store.phoneList;
    if (phones.empty() || !phones.front().info_ok)
        return;
    connected->updateLabelInfo(QString::fromStdString(phones.front().device_name), QObject::tr("设备已连接"));
    emit connectPageSwitchRequested(true);
}

void EventHandler::startScan()
{
    statusHead->updateTipText(QObject::tr("从iTunes备份文件恢复"));
    QString name, date, serial;
    if (!backupList->getDefaultDeviceSerial(name, date, serial)) {
        MsgDialog::showNotice(window, QObject::tr("温馨提示"),
                              QObject::tr("列表中没有备份文件！请用iTunes备份设备后点击\"刷新列表\"，"
                                          "或点击\"选择备份目录\"选择备份所在的文件夹。"));
        return;
    }
    const std::string wantedSerial = serial.toStdString();
    const std::string wantedDate = date.toStdString();
    const auto chosen = std::find_if(store.backupDetails.begin(), store.backupDetails.end(), [&](const auto &entry) {
        return entry.second->serial_number == wantedSerial && entry.second->last_backup_date == wantedDate;
    });
    if (chosen != store.backupDetails.end())
        controller.enterResults(chosen->first);
}

void EventHandler::selectHandle()
{
    const QString folder = pickFolder(window);
    if (!folder.isEmpty())
        scanPickedFolder(folder);
}

void EventHandler::scanPickedFolder(const QString &folder)
{
    // A folder that holds backups, or anything else, is not one backup.
    if (!controller.scan_target_backup(folder.toStdString()))
        MsgDialog::showNotice(window, QObject::tr("温馨提示"),
                              QObject::tr("所选文件夹不是iTunes备份文件夹，请选择某一台设备的备份文件夹！"));
}

void EventHandler::recoveryByPhone()
{
    controller.beginDeviceBackup();
    statusHead->updateTipText(QObject::tr("从iPhone设备扫描恢复"));
    controller.get_backup();
}

void EventHandler::exportSel()
{
    exportData(false);
}

void EventHandler::exportAll()
{
    exportData(true);
}

void EventHandler::exportData(bool all)
{
    const int page = results->getCurrentSelIndex();
    if (!all && controller.getSelectItemsNum(page) == 0) {
        MsgDialog::showNotice(window, QObject::tr("温馨提示"), QObject::tr("请勾选你需要导出的数据！"));
        return;
    }
    // Nothing would be written: no rows, or only conversations without messages.
    if (controller.getExportItemsNum(page, all) == 0) {
        MsgDialog::showNotice(window, QObject::tr("温馨提示"), QObject::tr("当前页面没有可以导出的数据！"));
        return;
    }
    const QString folder = pickFolder(window);
    if (folder.isEmpty())
        return;
    enableExports(false);
    const CategoryExport *exported = exportOfPage(page);
    if (!exported)
        return;
    if (!(controller.*exported->run)(folder, all)) {
        // Nothing to export after all (a chat page without a chosen list).
        enableExports(true);
        return;
    }
    MsgDialog *notice = MsgDialog::showNotice(window, QObject::tr("提示"), QObject::tr("正在导出数据！"));
    controller.setExportNotice(notice);
    // Only the export's end enables it, so that it cannot be closed before.
    notice->setEnabled(false);
}

void EventHandler::retMainUI()
{
    if (!confirm(window, QObject::tr("你确认要返回吗？如果返回了，扫描的结果将不会保存")))
        return;
    results->resetAllItemText();
    results->clearAllListData();
    results->disableLeftLabel();
    store.clearData();
    singleton<backup_manage>::instance_ptr()->reset(controller.backupKey().toStdString());
    controller.leaveResults();
    switchBottomPage(WindowPages::PAGE_BACKUP_LIST);
    results->switchPage(PageDetailDBWidget::PAGE_SCANNING);
    emit toolPageRequested(WindowPages::TOOL_MODE_TABS);
    showBackupMode();
    connected->showBackupProgress(false);
    enableExports(false);
    emit resultsPlacementRequested(false);
}

void EventHandler::insertBackupList()
{
    if (!backupList)
        return;
    backupList->clearTable();
    for (const auto &entry : store.backupDetails) {
        const backup_detail &detail = *entry.second;
        backupList->insertScanDevice(QString::fromStdString(detail.device_name),
                                     QString::fromStdString(detail.last_backup_date),
                                     QString::fromStdString(detail.serial_number));
    }
}

void EventHandler::connectCustomer()
{
    links.openQQ();
}

void EventHandler::connectMe()
{
    links.openContact();
}

void EventHandler::help()
{
    links.openHelp();
}

void EventHandler::hotLine() {}

void EventHandler::freshHandle()
{
    controller.get_backup_list();
}

void EventHandler::insertDB()
{
    QMessageBox::about(nullptr, "title", "insertDB");
}

void EventHandler::downloadItunes()
{
    QMessageBox::about(nullptr, "title", "downloadItunes");
}

void EventHandler::showDeviceMode()
{
    modeTabs->showTab(ToolHeadWidget::DEVICE_TAB);
    int page = WindowPages::PAGE_CONNECT;
    if (!store.phoneList.empty())
        page = store.phoneList.front().info_ok ? WindowPages::PAGE_CONNECTED : WindowPages::PAGE_TIP;
    switchBottomPage(page);
}

void EventHandler::showBackupMode()
{
    if (controller.deviceBackupRuns())
        return;
    modeTabs->showTab(ToolHeadWidget::BACKUP_TAB);
    switchBottomPage(WindowPages::PAGE_BACKUP_LIST);
}

void EventHandler::leaveGuide()
{
    switchBottomPage(store.attachedUdids.empty() ? WindowPages::PAGE_CONNECT : WindowPages::PAGE_CONNECTED);
}

void EventHandler::switchWXUser()
{
    results->showAccountChooser(CategoryPage::WEIXIN_ACCOUNTS);
}

void EventHandler::switchQQUser()
{
    results->showAccountChooser(CategoryPage::QQ_ACCOUNTS);
}

void EventHandler::switchWXFujianUser()
{
    results->showAccountChooser(CategoryPage::WEIXIN_ATTACH_ACCOUNTS);
}

void EventHandler::viewWeixinRecord()
{
    results->viewWeixinRecord();
}

void EventHandler::viewQQRecord()
{
    results->viewQQRecord();
}

void EventHandler::viewWeixinFJRecord()
{
    results->viewWeixinFJRecord();
}
