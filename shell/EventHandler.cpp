#include "EventHandler.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ExportCategories.h"
#include "GlobalManager.h"
#include "MsgDialog.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "PageTwoWidget.h"
#include "PhoneCommunication.h"
#include "ScanHeadWidget.h"
#include "StatusHeadWidget.h"
#include "TavrinWindow.h"
#include "ToolHeadWidget.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

using commom::details::backup_manage;
using commom::utils::singleton;

namespace {

// A modal notice with OK alone over the main window, shown without waiting.
MsgDialog *showNotice(const QString &title, const QString &text)
{
    auto *notice = new MsgDialog(GlobalManager::Instance()->getMainDialog());
    notice->Init(true);
    notice->setModal(true);
    notice->setDlgInfo(title, text);
    notice->show();
    return notice;
}

// A modal question over the main window; true when answered with OK.
bool confirm(const QString &text)
{
    auto *question = new MsgDialog(GlobalManager::Instance()->getMainDialog());
    question->Init(false);
    question->setModal(true);
    question->setDlgInfo(QObject::tr("Quelt苹果Loomfix"), text);
    question->show();
    return question->exec() == QDialog::Accepted;
}

void enableExports(bool on)
{
    GlobalManager::Instance()->getDetailDB()->getBottomTool()->setExportsEnabled(on);
}

} // namespace

void EventHandler::quitApplication()
{
    PhoneCommunication *controller = PhoneCommunication::Instance();
    bool quit = true;
    if (controller->resultsShown())
        quit = confirm(QObject::tr("你确认要关闭软件吗？现在关闭，扫描结果将不会保存"));
    else if (controller->deviceBackupRuns())
        quit = confirm(QObject::tr("确认关闭软件？现在关闭，备份将终止！"));
    if (!quit)
        return;
    controller->UnInit();
    QCoreApplication::quit();
}

void EventHandler::switchBottomPage(int page)
{
    GlobalManager::Instance()->getMainDialog()->changePage(page);
}

void EventHandler::resolve()
{
    switchBottomPage(TavrinWindow::PAGE_GUIDE);
}

void EventHandler::reConnect()
{
    GlobalManager *global = GlobalManager::Instance();
    PhoneCommunication::Instance()->get_phone_list();
    const std::vector<phone_info> &phones = global->getDBHolder()->phoneList;
    if (phones.empty() || !phones.front().info_ok)
        return;
    TavrinWindow *window = global->getMainDialog();
    window->connectedPage()->updateLabelInfo(QString::fromStdString(phones.front().device_name),
                                             QObject::tr("设备已连接"));
    window->autoSwitch2ConnectPage(true);
}

void EventHandler::startScan()
{
    GlobalManager *global = GlobalManager::Instance();
    TavrinWindow *window = global->getMainDialog();
    window->statusHead()->updateTipText(QObject::tr("从iTunes备份文件恢复"));
    QString name, date, serial;
    auto *list = window->backupList();
    if (!list->getDefaultDeviceSerial(name, date, serial)) {
        showNotice(QObject::tr("温馨提示"), QObject::tr("列表中没有备份文件！请用iTunes备份设备后点击\"刷新列表\"，"
                                                        "或点击\"选择备份目录\"选择备份所在的文件夹。"));
        return;
    }
    const std::string wantedSerial = serial.toStdString();
    const std::string wantedDate = date.toStdString();
    for (const auto &entry : global->getDBHolder()->backupDetails) {
        const backup_detail &detail = *entry.second;
        if (detail.serial_number != wantedSerial || detail.last_backup_date != wantedDate)
            continue;
        PhoneCommunication *controller = PhoneCommunication::Instance();
        PageDetailDBWidget *page = global->getDetailDB();
        controller->list_wchat_accounts(entry.first);
        if (!controller->seek_backup(entry.first))
            return;
        page->updateItemText(PageDetailDBWidget::rowOf(ResultCategory::WEIXIN));
        controller->setCurrentBackupKey(QString::fromStdString(entry.first));
        page->changeLabelName(QString::fromStdString(detail.device_name));
        window->scanHead()->startGif();
        window->changeToolPage(TavrinWindow::TOOL_SCAN);
        switchBottomPage(TavrinWindow::PAGE_RESULTS);
        page->getBottomTool()->backButton->setEnabled(false);
        return;
    }
}

void EventHandler::selectHandle()
{
    const QString folder = QFileDialog::getExistingDirectory(GlobalManager::Instance()->getMainDialog(),
                                                             QObject::tr("选择备份文件目录"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        PhoneCommunication::Instance()->scan_target_backup(folder.toStdString());
}

void EventHandler::recoveryByPhone()
{
    TavrinWindow *window = GlobalManager::Instance()->getMainDialog();
    window->statusHead()->updateTipText(QObject::tr("从iPhone设备扫描恢复"));
    PhoneCommunication::Instance()->get_backup();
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
    GlobalManager *global = GlobalManager::Instance();
    PhoneCommunication *controller = PhoneCommunication::Instance();
    const int page = global->getDetailDB()->getCurrentSelIndex();
    if (!all && controller->getSelectItemsNum(page) == 0) {
        showNotice(QObject::tr("温馨提示"), QObject::tr("请勾选你需要导出的数据！"));
        return;
    }
    const QString folder = QFileDialog::getExistingDirectory(global->getMainDialog(), QObject::tr("选择备份文件目录"),
                                                             QDir::homePath(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    enableExports(false);
    const CategoryExport *exported = exportOfPage(page);
    if (!exported)
        return;
    if (!(controller->*exported->run)(folder, all)) {
        // Nothing to export after all (a chat page without a chosen list).
        enableExports(true);
        return;
    }
    MsgDialog *notice = showNotice(QObject::tr("提示"), QObject::tr("正在导出数据！"));
    controller->setExportNotice(notice);
    // Only the export's end enables it, so that it cannot be closed before.
    notice->setEnabled(false);
}

void EventHandler::retMainUI()
{
    if (!confirm(QObject::tr("你确认要返回吗？如果返回了，扫描的结果将不会保存")))
        return;
    GlobalManager *global = GlobalManager::Instance();
    TavrinWindow *window = global->getMainDialog();
    PageDetailDBWidget *page = global->getDetailDB();
    page->resetAllItemText();
    page->clearAllListData();
    page->disableLeftLabel();
    global->getDBHolder()->clearData();
    singleton<backup_manage>::instance_ptr()->reset(page->currentBackupKey().toStdString());
    PhoneCommunication::Instance()->leaveResults();
    switchBottomPage(TavrinWindow::PAGE_BACKUP_LIST);
    page->switchPage(PageDetailDBWidget::PAGE_SCANNING);
    window->changeToolPage(TavrinWindow::TOOL_MODE_TABS);
    window->modeTabs()->clickRightTab();
    window->connectedPage()->showBackupProgress(false);
    enableExports(false);
    window->showResults(false);
}

void EventHandler::insertBackupList()
{
    TavrinWindow *window = GlobalManager::Instance()->getMainDialog();
    auto *list = window ? window->backupList() : nullptr;
    if (!list)
        return;
    list->clearTable();
    for (const auto &entry : GlobalManager::Instance()->getDBHolder()->backupDetails) {
        const backup_detail &detail = *entry.second;
        list->insertScanDevice(QString::fromStdString(detail.device_name),
                               QString::fromStdString(detail.last_backup_date),
                               QString::fromStdString(detail.serial_number));
    }
}

void EventHandler::connectCustomer()
{
    GlobalManager::Instance()->getHttpHelper().openQQ();
}

void EventHandler::connectMe()
{
    GlobalManager::Instance()->getHttpHelper().openContact();
}

void EventHandler::help()
{
    GlobalManager::Instance()->getHttpHelper().openHelp();
}

void EventHandler::hotLine() {}

void EventHandler::freshHandle()
{
    PhoneCommunication::Instance()->get_backup_list();
}

void EventHandler::insertDB()
{
    QMessageBox::about(nullptr, "title", "insertDB");
}

void EventHandler::downloadItunes()
{
    QMessageBox::about(nullptr, "title", "downloadItunes");
}

void EventHandler::switchWXUser()
{
    GlobalManager::Instance()->getDetailDB()->showAccountChooser(CategoryPage::WEIXIN_ACCOUNTS);
}

void EventHandler::switchQQUser()
{
    GlobalManager::Instance()->getDetailDB()->showAccountChooser(CategoryPage::QQ_ACCOUNTS);
}

void EventHandler::switchWXFujianUser()
{
    GlobalManager::Instance()->getDetailDB()->showAccountChooser(CategoryPage::WEIXIN_ATTACH_ACCOUNTS);
}

void EventHandler::viewWeixinRecord()
{
    GlobalManager::Instance()->getDetailDB()->viewWeixinRecord();
}

void EventHandler::viewQQRecord()
{
    GlobalManager::Instance()->getDetailDB()->viewQQRecord();
}

void EventHandler::viewWeixinFJRecord()
{
    GlobalManager::Instance()->getDetailDB()->viewWeixinFJRecord();
}
