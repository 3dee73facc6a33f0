// Writes a picture of every window, page and dialog of the application into a
// folder, each named after what it shows:
//
//   gallery <folder>
//
// The application starts as it does for a user, in a temporary home and
// working folder, on the offscreen platform unless another one is given.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTableWidget>
#include <QWebEngineView>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "ContactRecords.h"
#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
#include "DBPageLocalimg.h"
#include "DBPageMessage.h"
#include "DBPageQQ.h"
#include "DBPageRili.h"
#include "DBPageSafari.h"
#include "DBPageTixing.h"
#include "DBPageWeixin.h"
#include "DBPageWeixinFujian.h"
#include "EventHandler.h"
#include "DBPageDefault.h"
#include "GlobalManager.h"
#include "HeadImageCache.h"
#include "MqqDbFixtures.h"
#include "MsgDialog.h"
#include "MsgDialogAnswer.h"
#include "OptionItem.h"
#include "PageConnectedWidget.h"
#include "PageDetailDBWidget.h"
#include "PageTwoWidget.h"
#include "PhoneCommunication.h"
#include "QtWaitUntil.h"
#include "ScanHeadWidget.h"
#include "ScopedApplicationProxy.h"
#include "Startup.h"
#include "TavrinWindow.h"
#include "TemporaryHome.h"
#include "WebPageWait.h"
#include "WchatModel.h"
#include "WeChatBackup.h"
#include "WeChatFixture.h"
#include "WholeScanFixture.h"
#include "WorkingFolder.h"
#include "backup.h"
#include "backup_manage.h"
#include "singleton.h"

namespace {

using testsupport::contactRecord;

// How long the scans of the fixture backups may take; sw makes the WeChat
// one the longest.
const std::chrono::seconds SHORT_SCAN_LIMIT(6);
const std::chrono::seconds WECHAT_SCAN_LIMIT(30);
const std::chrono::seconds TILE_DECODE_LIMIT(30);
// The scan head's clock ticks once a second.
const std::chrono::seconds CLOCK_LIMIT(3);
const int DESKTOP_FONT_POINTS = 9;
// The work area of a common desktop screen.
const QSize DESKTOP_SCREEN(1600, 860);

struct Shot {
    const char *name;
    std::function<QPixmap()> take;
};

void settle(int ms = 200)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs start and waits until the web view has loaded the page it asked for.
void loadPage(QWebEngineView *view, const std::function<void()> &start)
{
    if (!resultstest::waitForLoad(view, start))
        std::fprintf(stderr, "gallery: a page did not load\n");
}

// Runs start and waits until the chat page shows the chat it asked for.
template <typename Page>
void showChat(Page *page, QWebEngineView *view, const std::function<void()> &start)
{
    if (!resultstest::waitForChat(page, view, start))
        std::fprintf(stderr, "gallery: a chat was not shown\n");
}

// Highlights a category in the list, as the user's click on its row does.
void highlight(ResultCategory category)
{
    GlobalManager::Instance()->getDetailDB()->switchIndexItem(PageDetailDBWidget::rowOf(category));
}

QPixmap windowWith(TavrinWindow &window, int toolPage, int bottomPage)
{
    window.changeToolPage(toolPage);
    window.changePage(bottomPage);
    settle();
    return window.grab();
}

// A shot of the window as large as a desktop's maximise makes it; then the
// window at its normal size again. The offscreen platform keeps a maximised
// window to its own small screen, so the window takes the desktop's size
// in its normal state (its title bar offers to maximise, not to restore).
QPixmap maximised(TavrinWindow &window, const std::function<QPixmap()> &shot)
{
    window.maxEvent();
    settle();
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(QRect(QPoint(0, 0), DESKTOP_SCREEN));
    settle();
    QPixmap picture = shot();
    window.restroeNormalEvent();
    settle();
    return picture;
}

// The window again once the tiles of a grid page shown in it, painted by the
// last grab, show their pictures.
QPixmap withDecodedTiles(TavrinWindow &window, const GridPage &page)
{
    const auto &tiles = *static_cast<const GridItemDelegate *>(page.tableView()->itemDelegate());
    testsupport::waitUntilProcessingEvents([&tiles] { return !tiles.decodingPictures(); }, TILE_DECODE_LIMIT);
    return window.grab();
}

// The backup list page with the first count of three sample backups.
QPixmap backupList(TavrinWindow &window, int count)
{
    const char *const backups[][3] = {{"小明的 iPhone", "2024-03-18 21:04:55", "F2LXK0QJHG7F"},
                                      {"iPhone", "2023-11-02 08:15:10", "DNPV3A1BJC69"},
                                      {"工作手机", "2022-07-29 17:42:31", "C39QW7XZG5MR"}};
    auto *page = window.backupList();
    page->clearTable();
    for (int i = 0; i < count; ++i)
        page->insertScanDevice(backups[i][0], backups[i][1], backups[i][2]);
    return windowWith(window, 0, TavrinWindow::PAGE_BACKUP_LIST);
}

// The connected-device page ready, or backing up at 42 %.
QPixmap connectedPage(TavrinWindow &window, bool backingUp)
{
    auto *page = window.connectedPage();
    page->updateLabelInfo("小明的 iPhone", "设备已连接");
    page->showBackupProgress(backingUp);
    page->updateBackupProgress(42);
    QPixmap picture = windowWith(window, 0, TavrinWindow::PAGE_CONNECTED);
    page->showBackupProgress(false);
    return picture;
}

QPixmap dialog(bool okOnly, const QString &title, const QString &text)
{
    auto *box = new MsgDialog;
    box->Init(okOnly);
    box->setDlgInfo(title, text);
    box->show();
    settle();
    QPixmap picture = box->grab();
    box->close();
    return picture;
}

QPixmap optionTabs()
{
    QWidget row;
    row.setFixedSize(360, 58);
    auto *tabs = new QHBoxLayout(&row);
    tabs->setMargin(0);
    tabs->setSpacing(0);
    const char *const items[][3] = {{":/new/image/res/hyh.png", ":/new/image/res/hy.png", "好友"},
                                    {":/new/image/res/qunh.png", ":/new/image/res/qun.png", "群"},
                                    {":/new/image/res/gzhh.png", ":/new/image/res/gzh.png", "公众账号"}};
    for (const auto &item : items) {
        auto *tab = new OptionItem(&row);
        tab->Init(item[0], item[1], item[2]);
        tab->setFixedHeight(58);
        tab->changeStatus(tabs->count() == 0);
        tabs->addWidget(tab);
    }
    row.show();
    settle();
    return row.grab();
}

// Every picture of the resource bundle on one sheet, with its name and size.
QPixmap resourceImages()
{
    const QStringList names = QDir(":/new/image/res").entryList(QDir::Files, QDir::Name);
    const int cell = 150, columns = 10, rowHeight = 120;
    QPixmap sheet(columns * cell, ((names.size() + columns - 1) / columns) * rowHeight);
    sheet.fill(QColor(200, 215, 230));
    QPainter painter(&sheet);
    QFont font("微软雅黑");
    font.setPixelSize(10);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QPixmap picture(":/new/image/res/" + names[i]);
        const QRect box((i % columns) * cell + 4, (i / columns) * rowHeight + 4, cell - 8, rowHeight - 22);
        const QPixmap shown = picture.width() > box.width() || picture.height() > box.height()
                                  ? picture.scaled(box.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                  : picture;
        painter.drawPixmap(box.topLeft(), shown);
        painter.drawText(box.left(), box.bottom() + 14,
                         QString("%1 %2x%3").arg(names[i]).arg(picture.width()).arg(picture.height()));
    }
    return sheet;
}

PageDetailDBWidget &resultPage()
{
    return *GlobalManager::Instance()->getDetailDB();
}

// The conversations of a sample backup scanned through the catalogue, so that
// the message page shows a conversation its page writer wrote.
void scanSampleMessages(std::vector<TextmsgDataItem> &out)
{
    const QString folder = QDir::homePath() + "/gallery-backup";
    testsupport::BackupBuilder sample = testsupport::wholeBackup(folder.toStdString());
    sample.info("小明的 iPhone", "GALLERY", 600000000).writeManifestDb();
    const auto catalogue = commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    const auto backup = catalogue->create(sample.folder());
    if (!backup || !backup->seek(commom::details::APP_MESSAGE, ""))
        return;
    PhoneCommunication::Instance()->setCurrentBackupKey(QString::fromStdString(backup->dir));
    testsupport::waitForEndProcessingEvents(backup->scan_finished(), SHORT_SCAN_LIMIT);
    settle();
    backup->list_all_message_items(out);
}

// The contacts of the staged scans.
std::vector<address_detail> sampleContacts()
{
    return {
        contactRecord("张", "三", "", {"13800138000", "010-88886666"}, 1, "zhangsan@example.com"),
        contactRecord("李", "四", "老李", {"13900139000"}, 9, ""),
        contactRecord("欧阳", "一个名字很长很长的联系人用来看省略号是否出现在行尾", "", {"+8613700137000"}, 1, ""),
        contactRecord("", "Ann", "", {}, 1, "ann@example.org"),
        contactRecord("", "", "<b>看起来像标记的名字</b>", {"10086"}, 3, ""),
    };
}

// A scan's report to the controller, as the catalogue sends it.
void scanReport(int operation, int type, double progress)
{
    PhoneCommunication::Instance()->despatch_callback_signal_impl(operation, type, progress, "", "");
}

// The controller as a scan starts; no backup is scanned: the reports that
// follow stand for its scan.
void beginScan()
{
    PhoneCommunication::Instance()->seek_backup("/nonexistent/gallery-scan");
}

// A scan's results in the result store: a few records of every listed kind.
void fillResults()
{
    DBHolder &store = *GlobalManager::Instance()->getDBHolder();
    store.contactDetails = sampleContacts();
    scanSampleMessages(store.messageItems);
    store.localImages.resize(240);
    store.notesItems = {
        {"购物清单", "牛奶、鸡蛋、面包\n周末去超市", "2023-04-01 09:12:33", 0},
        {"一个很长很长的备忘录标题，超过一行的宽度也应该被省略号截断", "", "2023-03-28 21:40:02", 2},
        {"<b>看起来像标记的标题</b>", "<i>原样显示</i>", "2023-03-20 08:00:00", 0},
    };
    store.calendarItems = {
        {"项目周会：第三季度产品发布计划与市场推广安排讨论", "每周一上午", "2023-04-02 10:00:00", "2023-04-03 09:30:00", "2023-04-03 10:30:00", 0},
        {"牙医预约", "", "2023-03-15 18:20:11", "2023-03-22 15:00:00", "2023-03-22 16:00:00", 0},
    };
    store.remindersItems = {
        {"给妈妈打电话", "", "2023-04-01 12:00:00", "2023-04-01 19:30:00", true, 0},
        {"交水电费", "", "2023-03-30 08:45:00", "", false, 2},
    };
    store.safariItems = {
        {"新闻首页 - 今日要闻", "https://news.example.com/today?from=home&lang=zh", "2023-04-01 22:10:05", 0},
        {"天气预报", "https://weather.example.com/city/101010100.html", "2023-04-01 07:55:41", 0},
    };
}

// The result page as a scan starts, laid out by the controller; the scan's
// end then gives the results the whole height, as after a real scan.
QPixmap scanningResults(TavrinWindow &window)
{
    using namespace commom::details;
    resultPage().changeLabelName("小明的 iPhone");
    window.changePage(TavrinWindow::PAGE_RESULTS);
    window.changeToolPage(TavrinWindow::TOOL_SCAN);
    beginScan();
    scanReport(OP_SCAN, TYPE_STARTED, 0);
    settle();
    QPixmap picture = window.grab();
    scanReport(OP_SCAN, TYPE_FINISHED, 100);
    return picture;
}

// The user's way back to the backup list, the question answered with OK:
// the results are emptied and nothing is left to export.
void returnToBackupList()
{
    MsgDialogAnswer answer(MsgDialogAnswer::OK);
    GlobalManager::Instance()->getEventHandler()->retMainUI();
}

// The backup in folder scanned as the user's pick of it is, shown once the
// application has handled the scan's end.
void scanPickedBackup(TavrinWindow &window, const std::string &folder, std::chrono::seconds limit)
{
    returnToBackupList();
    if (!PhoneCommunication::Instance()->scan_target_backup(folder))
        std::fprintf(stderr, "gallery: %s is no backup\n", folder.c_str());
    if (!testsupport::waitUntilProcessingEvents([&window] { return window.detailFullHeight; }, limit))
        std::fprintf(stderr, "gallery: the scan of %s did not end\n", folder.c_str());
    settle();
}

// The result page after the scan of a backup that has no manifest.
QPixmap failedScanResults(TavrinWindow &window)
{
    const QString folder = QDir::homePath() + "/gallery-no-manifest";
    testsupport::BackupBuilder(folder.toStdString()).info("小明的 iPhone", "GALLERY-NM", 600000000);
    scanPickedBackup(window, folder.toStdString(), SHORT_SCAN_LIMIT);
    return window.grab();
}

// The result page after a scan that read its backup and found nothing.
QPixmap emptyScanResults(TavrinWindow &window)
{
    using namespace commom::details;
    DBHolder &store = *GlobalManager::Instance()->getDBHolder();
    const DBHolder kept = store;
    store.clearData();
    window.changePage(TavrinWindow::PAGE_RESULTS);
    PhoneCommunication::Instance()->leaveResults();
    // As after the return from earlier results: nothing to export.
    resultPage().setExportEnabled(false);
    beginScan();
    scanReport(OP_SCAN, TYPE_STARTED, 0);
    scanReport(OP_SCAN, TYPE_FINISHED, 100);
    settle();
    QPixmap picture = window.grab();
    resultPage().scanningPage()->showScanning();
    store = kept;
    return picture;
}

// The results after the scan, with the rows of the categories that brought
// records enabled and counted, and the page of one of them shown.
QPixmap resultsWith(TavrinWindow &window, ResultCategory shown)
{
    using C = ResultCategory;
    PageDetailDBWidget &page = resultPage();
    page.stopAllLeftGif();
    for (C filled : {C::CONTACTS, C::MESSAGE, C::LOCAL_IMAGES, C::NOTES, C::CALENDAR, C::REMINDERS, C::SAFARI}) {
        page.enableLeftLabel(PageDetailDBWidget::rowOf(filled), true);
        page.updateItemText(PageDetailDBWidget::rowOf(filled));
    }
    const int row = PageDetailDBWidget::rowOf(shown);
    page.contactsPage()->updateUI();
    page.messagePage()->updateUI();
    page.notesPage()->updateUI();
    page.calendarPage()->updateUI();
    page.remindersPage()->updateUI();
    page.safariPage()->updateUI();
    page.switchIndexItem(row);
    const auto open = [&page, row] { page.itemClicked(row, 0); };
    // The conversation page loads in the web view's own process.
    if (shown == ResultCategory::MESSAGE)
        loadPage(page.messagePage()->web, open);
    else
        open();
    return windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
}

// The message page showing a conversation with deleted messages.
QPixmap deletedConversation(TavrinWindow &window)
{
    resultsWith(window, ResultCategory::MESSAGE);
    auto *messages = resultPage().messagePage();
    for (int row = 0; row < messages->model->rowCount(); ++row) {
        const QModelIndex index = messages->model->index(row, 0);
        if (messages->model->itemAt(index)->deleted) {
            messages->tableView()->setCurrentIndex(index);
            loadPage(messages->web, [messages, index] { messages->tableItemClick(index); });
            break;
        }
    }
    return windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
}

// The device photos: 1,200 pictures, three pages of 500, the first shown.
QPixmap localImages(TavrinWindow &window)
{
    const QColor colours[] = {QColor(231, 76, 60), QColor(46, 134, 193), QColor(39, 174, 96), QColor(243, 156, 18),
                              QColor(142, 68, 173), QColor(22, 160, 133)};
    std::vector<QByteArray> pictures;
    for (const QColor &colour : colours) {
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(colour.lighter(150));
        QPainter painter(&picture);
        painter.setBrush(colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(120, 90), 70, 70);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
        pictures.push_back(bytes);
    }
    std::vector<QByteArray> &store = GlobalManager::Instance()->getDBHolder()->localImages;
    store.clear();
    for (int i = 0; i < 1200; ++i)
        store.push_back(pictures[size_t(i) % pictures.size()]);
    auto *page = resultPage().localImages();
    page->updateUI();
    resultsWith(window, ResultCategory::LOCAL_IMAGES);
    return withDecodedTiles(window, *page);
}

// The user's click on a category's row.
void clickRow(ResultCategory category)
{
    highlight(category);
    resultPage().itemClicked(PageDetailDBWidget::rowOf(category), 0);
}

// The attachments of the scanned WeChat account, opened from its chooser:
// none, as its backup holds, or voice messages and videos.
QPixmap weixinAttachments(TavrinWindow &window, bool empty)
{
    clickRow(ResultCategory::WEIXIN_ATTACH);
    GlobalManager::Instance()->getEventHandler()->viewWeixinFJRecord();
    auto *page = resultPage().weixinAttachments();
    std::map<std::string, std::string> files;
    for (int i = 0; !empty && i < 12; ++i) {
        const QString name = QString(i % 2 ? "Video/clip%1.mp4" : "Audio/voice_message_%1.aud").arg(i);
        files["Documents/a1b2/" + name.toStdString()] = "/nowhere/" + name.toStdString();
    }
    if (!empty)
        page->showAttachments(files);
    windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
    return withDecodedTiles(window, *page);
}

// Three WeChat accounts on both choosers: one analysed, one at 37 %, one
// waiting; the first row chosen.
QPixmap weixinAccounts(TavrinWindow &window, ResultCategory chooserCategory)
{
    DBHolder &store = *GlobalManager::Instance()->getDBHolder();
    store.weixinAccounts = {{"a", {"wxid_xiaoming", "小明", "13800138000", "", ""}},
                            {"b", {"wxid_a_very_long_user_name_2023", "一个名字很长很长的微信昵称", "", "", ""}},
                            {"c", {"lisi_88", "李四", "13900139000", "", ""}}};
    auto *chooser = resultPage().weixinAccounts();
    WeixinChooserPage *const choosers[] = {chooser, resultPage().weixinAttachAccounts()};
    for (WeixinChooserPage *page : choosers) {
        page->clearData();
        page->listAccounts();
    }
    for (ResultCategory category : {ResultCategory::WEIXIN, ResultCategory::WEIXIN_ATTACH}) {
        resultPage().enableLeftLabel(PageDetailDBWidget::rowOf(category), true);
        resultPage().updateItemText(PageDetailDBWidget::rowOf(category));
    }
    chooser->updateHandleProgress("a", 100);
    chooser->updateHandleProgress("b", 37);
    chooser->table->selectRow(1);
    chooser->cellClicked(1, 0);
    resultPage().switchIndexItem(categoryInfo(chooserCategory).row);
    resultPage().showAccountChooser(categoryInfo(chooserCategory).page);
    return windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
}

// A one-colour square picture in the head-image cache.
void cachedHead(const QString &path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(path, "PNG");
}

// A backup with two QQ accounts, scanned as the user's pick; some of their
// pictures in the head-image cache, announced as their download's report
// does.
void scanQQBackup(TavrinWindow &window)
{
    const QString folder = QDir::homePath() + "/gallery-qq";
    QDir().mkpath(folder + "/tmp");
    const testsupport::BackupBuilder sample =
        testsupport::qqChatBackup((folder + "/backup").toStdString(), (folder + "/tmp").toStdString());
    scanPickedBackup(window, sample.folder(), SHORT_SCAN_LIMIT);
    cachedHead(HeadImageCache::qqAccountImage("111"), QColor(46, 134, 193));
    cachedHead(HeadImageCache::qqFriendImage("111", 10001), QColor(243, 156, 18));
    cachedHead(HeadImageCache::qqGroupImage("111", 777), QColor(39, 174, 96));
    PhoneCommunication::Instance()->despatch_callback_signal_impl(commom::details::OP_MQQ_HEADIMG,
                                                                  commom::details::TYPE_FINISHED, 100, "", "111");
}

QPixmap qqAccounts(TavrinWindow &window)
{
    scanQQBackup(window);
    clickRow(ResultCategory::QQ);
    return windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
}

// The first account's chats through the view button: its friends, or its
// groups with the empty ones shown.
QPixmap qqChats(TavrinWindow &window, bool groups)
{
    auto *page = resultPage().qqChats();
    auto *view = page->findChild<QWebEngineView *>();
    showChat(page, view, [] { GlobalManager::Instance()->getEventHandler()->viewQQRecord(); });
    if (groups) {
        showChat(page, view, [page] { page->itemQunClick(); });
        page->hideEmptyRecord(false);
        page->hideEmptyBox()->setChecked(false);
    }
    return windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
}

// A head picture for the cache: a coloured disc.
void writeHeadPicture(const QString &path, const QColor &colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour.lighter(160));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(32, 26), 14, 14);
    painter.drawEllipse(QPoint(32, 70), 26, 24);
    painter.end();
    picture.save(path + ".png", "PNG");
}

// One WeChat account of a backup scanned with sw, viewed from the account
// chooser, with 李雷's chat shown; the head pictures in the cache, as their
// downloads leave them.
QPixmap weixinChats(TavrinWindow &window)
{
    const QString folder = QDir::homePath() + "/gallery-wechat";
    const std::string databases = (folder + "/databases").toStdString();
    QDir().mkpath(QString::fromStdString(databases));
    const swtest::WeChatAccountFixture account(databases);
    testsupport::BackupBuilder builder((folder + "/backup").toStdString());
    const char *const owner = "wxid_xiaoming";
    swtest::addWeChatAccount(builder, testsupport::wchatAccountKey('a'), databases, {owner, "小明", "", "", ""});
    builder.info("小明的 iPhone", "GALLERY-WX", 600000000).writeManifestDb();
    scanPickedBackup(window, builder.folder(), WECHAT_SCAN_LIMIT);
    const auto backup = commom::utils::singleton<commom::details::backup_manage>::instance_ptr()->get(builder.folder());
    const std::map<std::string, wchat_account_info> &accounts =
        GlobalManager::Instance()->getDBHolder()->weixinAccounts;
    if (!backup || accounts.empty())
        return QPixmap();

    writeHeadPicture(HeadImageCache::wxAccountImage(owner), QColor(46, 134, 193));
    std::vector<WchatDataItem> friends;
    backup->wchat_list_all_friends(accounts.begin()->first, friends);
    const QColor colours[] = {QColor(231, 76, 60), QColor(39, 174, 96), QColor(243, 156, 18)};
    for (size_t i = 0; i < friends.size(); ++i)
        if (friends[i].id > 0)
            writeHeadPicture(HeadImageCache::wxContactImage(owner, friends[i].id), colours[i % 3]);

    clickRow(ResultCategory::WEIXIN);
    GlobalManager::Instance()->getEventHandler()->viewWeixinRecord();
    auto *page = resultPage().weixinChats();
    const WchatModel *shown = page->getSelectModel();
    for (int row = 0; row < shown->rowCount(); ++row) {
        const QModelIndex index = shown->index(row, 0);
        if (shown->getItemData(index)->name == "李雷") {
            page->tableView()->setCurrentIndex(index);
            showChat(page, page->webView(), [page, index] { page->tableItemClick(index); });
        }
    }
    return windowWith(window, 1, TavrinWindow::PAGE_RESULTS);
}

// The search folder of the temporary home with one backup of every kind of
// record, found by the application at start.
void placeSampleBackup()
{
    const QString folder = QDir::homePath() + "/Library/Application Support/MobileSync/Backup/gallery";
    QDir().mkpath(folder);
    testsupport::wholeBackup(folder.toUtf8().toStdString())
        .info("小明的 iPhone", "F2LXK0QJHG7F", 600000000)
        .writeManifestDb();
}

// A scan under way as the controller shows it: the messages step of a scan
// at 45 %, the contacts already counted.
QPixmap scanInProgress(TavrinWindow &window)
{
    using namespace commom::details;
    const auto report = scanReport;
    resultPage().changeLabelName("小明的 iPhone");
    window.changePage(TavrinWindow::PAGE_RESULTS);
    window.changeToolPage(TavrinWindow::TOOL_SCAN);
    window.scanHead()->startGif();
    beginScan();
    report(OP_SCAN, TYPE_STARTED, 0);
    report(OP_CONTACT, TYPE_STARTED, 0);
    GlobalManager::Instance()->getDBHolder()->contactDetails = sampleContacts();
    report(OP_CONTACT, TYPE_FINISHED, 30);
    report(OP_SMS, TYPE_STARTED, 30);
    report(OP_SCAN, TYPE_PROGRESS, 45);
    // A second of scanning on the clock, as a user would first see it.
    testsupport::waitUntilProcessingEvents(
        [&window] {
            for (const QLabel *label : window.getToolPage(TavrinWindow::TOOL_SCAN)->findChildren<QLabel *>())
                if (label->text().startsWith("已使用时间") && !label->text().endsWith("00:00:00"))
                    return true;
            return false;
        },
        CLOCK_LIMIT);
    settle();
    QPixmap picture = window.grab();
    report(OP_SCAN, TYPE_FINISHED, 100);
    return picture;
}

// The real scan of the sample backup, shown once it has ended.
QPixmap scannedSample(TavrinWindow &window)
{
    returnToBackupList();
    window.changePage(TavrinWindow::PAGE_BACKUP_LIST);
    PhoneCommunication::Instance()->get_backup_list();
    GlobalManager::Instance()->getEventHandler()->startScan();
    testsupport::waitUntilProcessingEvents([&window] { return window.detailFullHeight; }, std::chrono::minutes(1));
    settle();
    QPixmap picture = window.grab();
    returnToBackupList();
    return picture;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString out = QDir(QString::fromLocal8Bit(argc > 1 ? argv[1] : "screenshots")).absolutePath();
    QDir().mkpath(out);
    TemporaryHome home;
    WorkingFolder::capture();
    placeSampleBackup();

    int failures = 0;
    {
        QApplication app(argc, argv);
        // The offscreen platform's default font is 12 points; the desktop
        // platforms the application runs on give 9, which every widget without
        // a font of its own shows.
        QApplication::setFont(QFont("Sans Serif", DESKTOP_FONT_POINTS));
        const testsupport::ScopedApplicationProxy offline(testsupport::nowhereProxy());
        RunningApplication running = startApplication(app);
        TavrinWindow &window = *running.window;
        settle(500);

        const std::vector<Shot> shots = {
            {"window_connect", [&] { return windowWith(window, 0, TavrinWindow::PAGE_CONNECT); }},
            {"window_backup_list_empty", [&] { return backupList(window, 0); }},
            {"window_backup_list_three", [&] { return backupList(window, 3); }},
            {"window_install_itunes", [&] { return windowWith(window, 0, TavrinWindow::PAGE_INSTALL_ITUNES); }},
            {"window_results", [&] { return windowWith(window, 1, TavrinWindow::PAGE_RESULTS); }},
            {"window_scanning", [&] { return windowWith(window, 2, TavrinWindow::PAGE_RESULTS); }},
            {"window_connected_ready", [&] { return connectedPage(window, false); }},
            {"window_connected_backing_up", [&] { return connectedPage(window, true); }},
            {"window_guide", [&] { return windowWith(window, 0, TavrinWindow::PAGE_GUIDE); }},
            {"window_tip", [&] { return windowWith(window, 0, TavrinWindow::PAGE_TIP); }},
            {"scan_in_progress", [&] { return scanInProgress(window); }},
            {"scan_results_filled", [&] { return scannedSample(window); }},
            {"results_scanning", [&] { return scanningResults(window); }},
            {"results_scan_failed", [&] { return failedScanResults(window); }},
            {"results_scan_found_nothing", [&] { return emptyScanResults(window); }},
            {"results_filled",
             [&] {
                 fillResults();
                 return resultsWith(window, ResultCategory::CONTACTS);
             }},
            {"results_contacts_maximised",
             [&] { return maximised(window, [&] { return resultsWith(window, ResultCategory::CONTACTS); }); }},
            {"results_messages", [&] { return resultsWith(window, ResultCategory::MESSAGE); }},
            {"results_messages_maximised",
             [&] { return maximised(window, [&] { return resultsWith(window, ResultCategory::MESSAGE); }); }},
            {"results_messages_deleted", [&] { return deletedConversation(window); }},
            {"results_notes", [&] { return resultsWith(window, ResultCategory::NOTES); }},
            {"results_calendar", [&] { return resultsWith(window, ResultCategory::CALENDAR); }},
            {"results_reminders", [&] { return resultsWith(window, ResultCategory::REMINDERS); }},
            {"results_safari", [&] { return resultsWith(window, ResultCategory::SAFARI); }},
            {"results_local_images", [&] { return localImages(window); }},
            {"results_weixin_accounts", [&] { return weixinAccounts(window, ResultCategory::WEIXIN); }},
            {"results_weixin_attachment_accounts", [&] { return weixinAccounts(window, ResultCategory::WEIXIN_ATTACH); }},
            {"results_qq_accounts", [&] { return qqAccounts(window); }},
            {"results_qq_chats", [&] { return qqChats(window, false); }},
            {"results_qq_groups", [&] { return qqChats(window, true); }},
            {"results_weixin_chats", [&] { return weixinChats(window); }},
            {"results_weixin_chats_maximised",
             [&] { return maximised(window, [&] { return windowWith(window, 1, TavrinWindow::PAGE_RESULTS); }); }},
            {"results_weixin_attachments_none", [&] { return weixinAttachments(window, true); }},
            {"results_weixin_attachments", [&] { return weixinAttachments(window, false); }},
            {"msgdialog_question",
             [] { return dialog(false, "Quelt苹果Loomfix", "你确认要返回吗？如果返回了，扫描的结果将不会保存"); }},
            {"msgdialog_notice", [] { return dialog(true, "温馨提示", "请勾选你需要导出的数据！"); }},
            {"msgdialog_nothing_to_export", [] { return dialog(true, "温馨提示", "当前页面没有可以导出的数据！"); }},
            {"msgdialog_no_backup_listed",
             [] {
                 return dialog(true, "温馨提示",
                               "列表中没有备份文件！请用iTunes备份设备后点击\"刷新列表\"，"
                               "或点击\"选择备份目录\"选择备份所在的文件夹。");
             }},
            {"msgdialog_not_a_backup",
             [] { return dialog(true, "温馨提示", "所选文件夹不是iTunes备份文件夹，请选择某一台设备的备份文件夹！"); }},
            {"option_tabs", optionTabs},
            {"resource_images", resourceImages},
        };
        for (const Shot &shot : shots) {
            const QString path = out + "/" + shot.name + ".png";
            if (!shot.take().save(path)) {
                std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(path));
        }
        stopApplication(running);
    }
    std::fflush(stdout);
    home.remove();
    finishProcess(failures == 0 ? 0 : 1);
}
