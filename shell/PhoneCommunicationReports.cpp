// The reports of scans and device backups turned into changes of the user
// interface, and the scans they come from. User-interface thread only.
#include <QDir>
#include <algorithm>
#include <iostream>

#include "DBPageBWLFujian.h"
#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageLocalimg.h"
#include "DBPageMessage.h"
#include "DBPageOtherimg.h"
#include "DBPageQQ.h"
#include "DBPageQQImg.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "DBPageWeixinimg.h"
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

// A result category: its scan text, its row and how its results are copied
// into the result store.
struct Category {
    int operation;
    const char *startText; // null: the category has no text of its own
    int row;
    void (*copy)(backup &, DBHolder &);
    bool (*empty)(const DBHolder &);
    // Without the backup in the catalogue nothing happens at all; otherwise
    // the row is judged by what the store already holds.
    bool needsBackup;
    // Without results the row keeps its animation until the scan ends.
    bool animatesWhenEmpty;
};

const Category CATEGORIES[] = {
    {OP_ITHMB, "正在扫描本地图片……", 7, [](backup &b, DBHolder &s) { b.list_all_ithmbs(s.localImages); },
     [](const DBHolder &s) { return s.localImages.empty(); }, false, false},
    {OP_SMS, "正在扫描短信……", 3, [](backup &b, DBHolder &s) { b.list_all_message_items(s.messageItems); },
     [](const DBHolder &s) { return s.messageItems.empty(); }, false, false},
    {OP_CONTACT, "正在扫描联系人……", 2, [](backup &b, DBHolder &s) { b.list_all_contact(s.contactDetails); },
     [](const DBHolder &s) { return s.contactDetails.empty(); }, false, false},
    {OP_MQQ, "正在扫描QQ……", 5, [](backup &b, DBHolder &s) { b.list_mqq_info(s.qqAccounts); },
     [](const DBHolder &s) { return s.qqAccounts.empty(); }, true, false},
    {OP_NOTE, "正在扫描备忘录……", 12, [](backup &b, DBHolder &s) { b.list_all_notes(s.notesItems); },
     [](const DBHolder &s) { return s.notesItems.empty(); }, true, false},
    {OP_SAFARI, "正在扫描safari浏览器……", 15, [](backup &b, DBHolder &s) { b.list_all_safari(s.safariItems); },
     [](const DBHolder &s) { return s.safariItems.empty(); }, false, false},
    {OP_MQQ_PHOTO, nullptr, 9, [](backup &b, DBHolder &s) { b.mqq_list_all_photos(s.qqImages); },
     [](const DBHolder &s) { return s.qqImages.empty(); }, false, false},
    {OP_WCHAT_PHOTO, "正在扫描微信图片……", 8, [](backup &b, DBHolder &s) { b.wchat_list_all_photos(s.weixinImages); },
     [](const DBHolder &s) { return s.weixinImages.empty(); }, false, false},
    {OP_OTHER_PHOTO, "正在扫描其他图片……", 10,
     [](backup &b, DBHolder &s) { b.list_all_otherphotos(s.otherImages); },
     [](const DBHolder &s) { return s.otherImages.empty(); }, false, false},
    {OP_CALENDAR, "正在扫描日历……", 13, [](backup &b, DBHolder &s) { b.list_all_calendar(s.calendarItems); },
     [](const DBHolder &s) { return s.calendarItems.empty(); }, false, true},
    {OP_REMINDER, "正在扫描提醒事项……", 14, [](backup &b, DBHolder &s) { b.list_all_reminder(s.remindersItems); },
     [](const DBHolder &s) { return s.remindersItems.empty(); }, true, false},
    {OP_NOTE_ATTACH, "正在扫描备忘录附件……", 16,
     [](backup &b, DBHolder &s) { b.list_all_notes_attach(s.notesAttachItems); },
     [](const DBHolder &s) { return s.notesAttachItems.empty(); }, true, false},
};

const Category *categoryOf(int operation)
{
    for (const Category &category : CATEGORIES)
        if (category.operation == operation)
            return &category;
    return nullptr;
}

const char *const SCAN_STARTED_TEXT = "开始扫描……";
const char *const WCHAT_HEAD_FOLDER = "/img/wx";
const char *const MQQ_HEAD_FOLDER = "/img/qq";
const int MIN_ACCOUNT_ROWS = 4;
const int PAGE_WEIXIN = 2;
const int PAGE_QQ = 3;
const int PAGE_WEIXIN_ATTACH = 13;
const int PAGE_QQ_CHATS = 14;
const int PAGE_WEIXIN_CHATS = 15;
const double BACKUP_COMPLETE = 99.9;
// The friends lists of a chat account, by kind.
const int FRIENDS = 1;
const int CHATROOMS = 2;
const int OFFICIAL_ACCOUNTS = 3;
const int UNKNOWNS = 4;
const int QQ_GROUPS = 3;

PageDetailDBWidget *resultPage()
{
    return GlobalManager::Instance()->getDetailDB();
}

template <typename Page>
Page *resultPageOf(int index)
{
    return static_cast<Page *>(resultPage()->getWidget(index));
}

TavrinWindow *mainWindow()
{
    return GlobalManager::Instance()->getMainDialog();
}

ScanHeadWidget *scanHead()
{
    return static_cast<ScanHeadWidget *>(mainWindow()->getToolPage(TavrinWindow::TOOL_SCAN));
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
        dispatchScan(type, progress);
        return;
    case OP_DEVICE_BACKUP:
        dispatchDeviceBackup(type, progress);
        return;
    case OP_WCHAT_FRIEND_HEADIMG:
        if (resultPage()->getCurrentSelIndex() == PAGE_WEIXIN_CHATS)
            resultPageOf<DBPageDetailWeixin>(PAGE_WEIXIN_CHATS)->updateTableImage();
        return;
    case OP_MQQ_FRIEND_HEADIMG:
        if (resultPage()->getCurrentSelIndex() == PAGE_QQ_CHATS)
            resultPageOf<DBPageDetailQQ>(PAGE_QQ_CHATS)->updateTableImage();
        return;
    case OP_WCHAT_HEADIMG:
        resultPageOf<DBPageWeixin>(PAGE_WEIXIN)->updateHeadImg(key);
        resultPageOf<DBPageWeixinFujian>(PAGE_WEIXIN_ATTACH)->updateHeadImg(key);
        return;
    case OP_MQQ_HEADIMG:
        resultPageOf<DBPageQQ>(PAGE_QQ)->updateHeadImg(key);
        return;
    case OP_WCHAT_PROGRESS:
        if (!key.empty())
            resultPageOf<DBPageWeixin>(PAGE_WEIXIN)->updateHandleProgress(key, int(progress));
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
        const int row = operation == OP_WCHAT ? PageDetailDBWidget::ROW_WEIXIN : PageDetailDBWidget::ROW_WEIXIN_ATTACH;
        page->enableLeftLabel(row, true);
        page->stopGif(row);
        if (operation == OP_WCHAT_ATTACH)
            page->updateItemText(row);
        else if (!key.empty())
            resultPageOf<DBPageWeixin>(PAGE_WEIXIN)->updateHandleProgress(key, 100);
        return;
    }
    const Category *category = categoryOf(operation);
    if (!category)
        return;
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
    const auto found = singleton<backup_manage>::instance_ptr()->get(page->currentBackupKey.toStdString());
    if (!found && category->needsBackup)
        return;
    if (found && type == TYPE_FINISHED)
        category->copy(*found, *store);
    if (category->empty(*store)) {
        if (!category->animatesWhenEmpty)
            page->stopGif(category->row);
        return;
    }
    emit updateUI(category->row);
    page->enableLeftLabel(category->row, true);
    page->stopGif(category->row);
    page->updateItemText(category->row);
}

void PhoneCommunication::dispatchScan(int type, double progress)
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
        page->startAllLeftGif();
        page->getBottomTool()->backButton->setEnabled(false);
        page->setGeometry(0, TavrinWindow::TITLE_HEIGHT + TavrinWindow::TOOL_HEIGHT, size.width(),
                          size.height() - TavrinWindow::TITLE_HEIGHT - TavrinWindow::TOOL_HEIGHT);
        window->layout(size);
        break;
    case TYPE_FINISHED:
        page->stopAllLeftGif();
        window->changeToolPage(TavrinWindow::TOOL_STATUS);
        window->detailFullHeight = true;
        page->setGeometry(0, TavrinWindow::TITLE_HEIGHT, size.width(), size.height() - TavrinWindow::TITLE_HEIGHT);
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
    auto *connected = static_cast<PageConnectedWidget *>(mainWindow()->getBottomPage(TavrinWindow::PAGE_CONNECTED));
    if (!connected)
        return;
    switch (type) {
    case TYPE_PROGRESS:
        if (watchdogId == WATCHDOG_FIRED)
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
        stopWatchdog();
        global->setAppStatus(GlobalManager::APP_IDLE);
        PageDetailDBWidget *page = resultPage();
        const auto made = singleton<backup_manage>::instance_ptr()->create(
            (global->getAppdataDir() + "/" + page->currentBackupKey).toStdString());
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
        connected->updateBackupProgress(0);
        connected->showBackupProgress(false);
        connected->stopGif();
        global->setAppStatus(GlobalManager::APP_IDLE);
        stopWatchdog();
        emit backup_fail();
        return;
    default:
        return;
    }
}

// The scan of a backup just made or picked, shown at once in the result page.
void PhoneCommunication::startScanOf(const std::string &folder)
{
    resultPage()->currentBackupKey = QString::fromStdString(folder);
    seek_backup(folder);
    list_wchat_accounts(folder);
    if (auto *connected =
            static_cast<PageConnectedWidget *>(mainWindow()->getBottomPage(TavrinWindow::PAGE_CONNECTED)))
        connected->stopGif();
    emit updateBackupList();
}

void PhoneCommunication::updateDBPageUI(int index)
{
    PageDetailDBWidget *page = resultPage();
    int shown = PageDetailDBWidget::PAGE_SCANNING;
    switch (index) {
    // clang-format off
    case 2: resultPageOf<DBPageConnect>(shown = 0)->updateUI(); break;
    case 3: resultPageOf<DBPageMessage>(shown = 1)->updateUI(); break;
    case 5: resultPageOf<DBPageQQ>(shown = 3)->updateUI(); break;
    case 7: resultPageOf<DBPageLocalimg>(shown = 4)->updateUI(); break;
    case 8: resultPageOf<DBPageWeixinimg>(shown = 5)->updateUI(); break;
    case 9: resultPageOf<DBPageQQImg>(shown = 6)->updateUI(); break;
    case 10: resultPageOf<DBPageOtherimg>(shown = 7)->updateUI(); break;
    case 12: resultPageOf<DBPageBeiwanglu>(shown = 8)->updateUI(); break;
    case 13: resultPageOf<DBPageRili>(shown = 9)->updateUI(); break;
    case 14: resultPageOf<DBPageTixing>(shown = 10)->updateUI(); break;
    case 15: resultPageOf<DBPageSafari>(shown = 11)->updateUI(); break;
    case 16: resultPageOf<DBPageBWLFujian>(shown = 12)->updateUI(); break;
    // clang-format on
    default:
        break;
    }
    if (page->getCurrentSelIndex() != PageDetailDBWidget::PAGE_SCANNING)
        return;
    page->switchIndexItem(index);
    page->switchPage(shown);
}

void PhoneCommunication::seek_backup(const std::string &folder)
{
    singleton<backup_manage>::instance_ptr()->seek(folder, APP_ALL, "");
}

void PhoneCommunication::list_wchat_accounts(const std::string &key)
{
    const auto found = singleton<backup_manage>::instance_ptr()->get(key);
    if (!found)
        return;
    std::map<std::string, wchat_account_info> &accounts = GlobalManager::Instance()->getDBHolder()->weixinAccounts;
    found->list_wchat_info(accounts);
    const int rows = std::max(MIN_ACCOUNT_ROWS, int(accounts.size()));
    auto *chooser = resultPageOf<DBPageWeixin>(PAGE_WEIXIN);
    auto *attachChooser = resultPageOf<DBPageWeixinFujian>(PAGE_WEIXIN_ATTACH);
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

void PhoneCommunication::getFriendsInfo(const std::string &backupKey, const std::string &account,
                                        std::vector<WchatDataItem> &out, int kind)
{
    QDir().mkpath(GlobalManager::Instance()->getAppdataDir() + WCHAT_HEAD_FOLDER);
    const auto found = singleton<backup_manage>::instance_ptr()->get(backupKey);
    if (!found)
        return;
    switch (kind) {
    case FRIENDS:
        found->wchat_list_all_friends(account, out);
        break;
    case CHATROOMS:
        found->wchat_list_all_chatrooms(account, out);
        break;
    case OFFICIAL_ACCOUNTS:
        found->wchat_list_all_ghs(account, out);
        break;
    case UNKNOWNS:
        found->wchat_list_all_unknowns(account, out);
        break;
    default:
        break;
    }
}

void PhoneCommunication::getQQFriendsInfo(const std::string &backupKey, const std::string &account,
                                          std::map<long long, mqq_detail> &out, int kind)
{
    QDir().mkpath(GlobalManager::Instance()->getAppdataDir() + MQQ_HEAD_FOLDER);
    const auto found = singleton<backup_manage>::instance_ptr()->get(backupKey);
    if (!found)
        return;
    if (kind == FRIENDS)
        found->mqq_list_all_friends(account, out);
    else if (kind == QQ_GROUPS)
        found->mqq_list_all_groups(account, out);
}
