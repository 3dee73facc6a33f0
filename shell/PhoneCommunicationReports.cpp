// The reports of scans and device backups turned into changes of the user
// interface, and the scans they come from. User-interface thread only.
#include <algorithm>
#include <iostream>

#include "DBPageDefault.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "GlobalManager.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "PhoneCommunication.h"
#include "ScanHeadWidget.h"
#include "TavrinWindow.h"
#include "backup.h"
#include "backup_manage.h"
#include "bottomToolWidget.h"

using namespace commom::details;
using commom::utils::singleton;

namespace {

// How the scan of a result category shows in the window: its scan text and
// how its results are copied into the result store.
struct ScanStep {
    ResultCategory category;
    const char *startText; // null: the category has no text of its own
    void (*copy)(backup &, DBHolder &);
    // Without the backup in the catalogue nothing happens at all; otherwise
    // the row is judged by what the store already holds.
    bool needsBackup;
    // Without results the row keeps its animation until the scan ends.
    bool animatesWhenEmpty;
};

const ScanStep SCAN_STEPS[] = {
    {ResultCategory::LOCAL_IMAGES, "正在扫描本地图片……",
     [](backup &b, DBHolder &s) { b.list_all_ithmbs(s.localImages); }, false, false},
    {ResultCategory::MESSAGE, "正在扫描短信……", [](backup &b, DBHolder &s) { b.list_all_message_items(s.messageItems); },
     false, false},
    {ResultCategory::CONTACTS, "正在扫描联系人……", [](backup &b, DBHolder &s) { b.list_all_contact(s.contactDetails); },
     false, false},
    {ResultCategory::QQ, "正在扫描QQ……", [](backup &b, DBHolder &s) { b.list_mqq_info(s.qqAccounts); }, true, false},
    {ResultCategory::NOTES, "正在扫描备忘录……", [](backup &b, DBHolder &s) { b.list_all_notes(s.notesItems); }, true,
     false},
    {ResultCategory::SAFARI, "正在扫描safari浏览器……", [](backup &b, DBHolder &s) { b.list_all_safari(s.safariItems); },
     false, false},
    {ResultCategory::QQ_IMAGES, nullptr, [](backup &b, DBHolder &s) { b.mqq_list_all_photos(s.qqImages); }, false,
     false},
    {ResultCategory::WEIXIN_IMAGES, "正在扫描微信图片……",
     [](backup &b, DBHolder &s) { b.wchat_list_all_photos(s.weixinImages); }, false, false},
    {ResultCategory::OTHER_IMAGES, "正在扫描其他图片……",
     [](backup &b, DBHolder &s) { b.list_all_otherphotos(s.otherImages); }, false, false},
    {ResultCategory::CALENDAR, "正在扫描日历……", [](backup &b, DBHolder &s) { b.list_all_calendar(s.calendarItems); },
     false, true},
    {ResultCategory::REMINDERS, "正在扫描提醒事项……",
     [](backup &b, DBHolder &s) { b.list_all_reminder(s.remindersItems); }, true, false},
    {ResultCategory::NOTES_ATTACH, "正在扫描备忘录附件……",
     [](backup &b, DBHolder &s) { b.list_all_notes_attach(s.notesAttachItems); }, true, false},
};

// The scan step of a report's operation; null for the chat accounts, which
// are shown in their own way, and for any other operation.
const ScanStep *scanStepOf(int operation)
{
    const CategoryInfo *info = categoryOfOperation(operation);
    if (!info)
        return nullptr;
    for (const ScanStep &step : SCAN_STEPS)
        if (step.category == info->category)
            return &step;
    return nullptr;
}

const char *const SCAN_STARTED_TEXT = "开始扫描……";
const int MIN_ACCOUNT_ROWS = 4;
const double BACKUP_COMPLETE = 99.9;

PageDetailDBWidget *resultPage()
{
    return GlobalManager::Instance()->getDetailDB();
}

TavrinWindow *mainWindow()
{
    return GlobalManager::Instance()->getMainDialog();
}

ScanHeadWidget *scanHead()
{
    return mainWindow()->scanHead();
}

} // namespace

void PhoneCommunication::despatch_callback_signal_impl(int operation, int type, double progress, std::string msg,
                                                       std::string key, quint64 scan)
{
    if (operation < 0 || operation > int(OP_LAST))
        return;
    // Queued before the user left the scan's backup.
    if (!singleton<backup_manage>::instance_ptr()->channel().is_current_scan(scan))
        return;
    // The message reader's step messages are worth seeing in a console: on
    // standard output, not the debug log.
    if (operation == OP_SMS && type != TYPE_STARTED && type != TYPE_FINISHED && type != TYPE_ERROR)
        std::cout << "warning: " << msg << std::endl;
    switch (operation) {
    case OP_SCAN:
        dispatchScan(type, progress, msg);
        return;
    case OP_DEVICE_BACKUP:
        dispatchDeviceBackup(type, progress);
        return;
    case OP_WCHAT_FRIEND_HEADIMG:
        emit weixinFriendImagesReady();
        return;
    case OP_MQQ_FRIEND_HEADIMG:
        emit qqFriendImagesReady();
        return;
    case OP_WCHAT_HEADIMG:
        emit weixinHeadImageReady(key);
        return;
    case OP_MQQ_HEADIMG:
        emit qqHeadImageReady(key);
        return;
    case OP_WCHAT_PROGRESS:
        emit weixinProgress(key, int(progress));
        return;
    default:
        dispatchCategory(operation, type, key);
    }
}

void PhoneCommunication::dispatchCategory(int operation, int type, const std::string &key)
{
    PageDetailDBWidget *page = resultPage();
    if (operation == OP_WCHAT || operation == OP_WCHAT_ATTACH) {
        if (type == TYPE_STARTED)
            scanHead()->setScanText(tr(operation == OP_WCHAT ? "正在扫描微信……" : "正在扫描微信附件……"));
        if (type != TYPE_FINISHED)
            return;
        const CategoryInfo *category = categoryOfOperation(operation);
        const int row = category->row;
        page->stopGif(row);
        if (operation == OP_WCHAT_ATTACH) {
            // The attachments are chosen by WeChat account: without one the
            // row stays disabled like every other empty category.
            page->enableLeftLabel(row, category->count(*GlobalManager::Instance()->getDBHolder()) != 0);
            page->updateItemText(row);
        } else {
            page->enableLeftLabel(row, true);
            emit weixinProgress(key, AccountChooserPage::DONE);
        }
        return;
    }
    const ScanStep *category = scanStepOf(operation);
    if (!category)
        return;
    const int row = categoryInfo(category->category).row;
    // The QQ pictures are looked at on every report of their search; only the
    // finished one copies them, the others would race the reader filling them.
    const bool everyType = category->startText == nullptr;
    if (type == TYPE_STARTED && !everyType) {
        scanHead()->setScanText(tr(category->startText));
        return;
    }
    if (type != TYPE_FINISHED && !everyType)
        return;
    DBHolder *store = GlobalManager::Instance()->getDBHolder();
    const auto found = singleton<backup_manage>::instance_ptr()->get(backupKey().toStdString());
    if (!found && category->needsBackup)
        return;
    if (found && type == TYPE_FINISHED)
        category->copy(*found, *store);
    if (categoryInfo(category->category).count(*store) == 0) {
        if (!category->animatesWhenEmpty)
            page->stopGif(row);
        return;
    }
    emit updateUI(row);
    page->enableLeftLabel(row, true);
    page->stopGif(row);
    page->updateItemText(row);
}

void PhoneCommunication::dispatchScan(int type, double progress, const std::string &failure)
{
    TavrinWindow *window = mainWindow();
    PageDetailDBWidget *page = resultPage();
    const QSize size = window->windowSize;
    switch (type) {
    case TYPE_PROGRESS:
        scanHead()->updateBackupProgress(int(progress));
        break;
    case TYPE_STARTED:
        scanHead()->setScanText(tr(SCAN_STARTED_TEXT));
        page->scanningPage()->showScanning();
        page->startAllLeftGif();
        page->getBottomTool()->backButton->setEnabled(false);
        window->showResults(false);
        window->layout(size);
        break;
    case TYPE_FINISHED:
        // Only the end of the scan under way shows its results.
        if (!showScanResults())
            return;
        if (!failure.empty())
            page->scanningPage()->showFailure(QString::fromStdString(failure));
        page->stopAllLeftGif();
        window->changeToolPage(TavrinWindow::TOOL_STATUS);
        window->showResults(true);
        page->raise();
        page->getBottomTool()->backButton->setEnabled(true);
        window->layout(size);
        break;
    default:
        break;
    }
}

void PhoneCommunication::dispatchDeviceBackup(int type, double progress)
{
    GlobalManager *global = GlobalManager::Instance();
    auto *connected = mainWindow()->connectedPage();
    if (!connected)
        return;
    switch (type) {
    case TYPE_PROGRESS:
        // A cancelled backup's progress is not shown, nor any after its end.
        if (flow != FlowState::BackingUp)
            return;
        connected->updateBackupProgress(int(progress));
        if (progress > BACKUP_COMPLETE)
            connected->backupFinish();
        if (progress > 0) {
            if (watchdogId > 0)
                killTimer(watchdogId);
            watchdogId = startTimer(watchdogInterval, Qt::CoarseTimer);
        }
        return;
    case TYPE_FINISHED: {
        if (!endDeviceBackup())
            return;
        const auto made = singleton<backup_manage>::instance_ptr()->create(
            (global->getAppdataDir() + "/" + backupKey()).toStdString());
        if (!made) {
            // A backup that cannot be opened is no success: say so.
            connected->updateBackupProgress(0);
            connected->showBackupProgress(false);
            connected->stopGif();
            emit backup_fail();
            return;
        }
        startScanOf(made->dir);
        return;
    }
    case TYPE_ERROR:
        if (!endDeviceBackup())
            return;
        connected->updateBackupProgress(0);
        connected->showBackupProgress(false);
        connected->stopGif();
        emit backup_fail();
        return;
    default:
        return;
    }
}

// The scan of a backup just made or picked, shown at once in the result page.
void PhoneCommunication::startScanOf(const std::string &folder)
{
    if (!seek_backup(folder))
        return;
    // The scan's reports are queued: each finds this key.
    setBackupKey(QString::fromStdString(folder));
    list_wchat_accounts(folder);
    if (auto *connected = mainWindow()->connectedPage())
        connected->stopGif();
    emit updateBackupList();
}

void PhoneCommunication::updateDBPageUI(int index)
{
    if (const CategoryInfo *category = categoryAtRow(index))
        emit categoryReady(category->category);
}

bool PhoneCommunication::seek_backup(const std::string &folder)
{
    if (!moveFlow({FlowState::Idle}, FlowState::Scanning))
        return false;
    singleton<backup_manage>::instance_ptr()->seek(folder, APP_ALL, "");
    return true;
}

void PhoneCommunication::list_wchat_accounts(const std::string &key)
{
    const auto found = singleton<backup_manage>::instance_ptr()->get(key);
    if (!found)
        return;
    std::map<std::string, wchat_account_info> &accounts = GlobalManager::Instance()->getDBHolder()->weixinAccounts;
    found->list_wchat_info(accounts);
    const int rows = std::max(MIN_ACCOUNT_ROWS, int(accounts.size()));
    DBPageWeixin *chooser = resultPage()->weixinAccounts();
    DBPageWeixinFujian *attachChooser = resultPage()->weixinAttachAccounts();
    chooser->init_list(rows);
    attachChooser->init_list(rows);
    for (const auto &account : accounts) {
        chooser->insertWXAccount(&account.second);
        attachChooser->insertWXAccount(&account.second);
    }
}

void PhoneCommunication::scan_target_backup(const std::string &folder)
{
    const auto made = singleton<backup_manage>::instance_ptr()->create(folder);
    if (made)
        startScanOf(made->dir);
}
