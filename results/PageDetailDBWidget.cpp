#include "PageDetailDBWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>

#include "DBPageBWLFujian.h"
#include "DBPageBeiwanglu.h"
#include "DBPageConnect.h"
#include "DBPageDefault.h"
#include "DBPageDetailQQ.h"
#include "DBPageDetailWeixin.h"
#include "DBPageDetailWeixinFujian.h"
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
#include "DBHolder.h"
#include "ListItemEx.h"
#include "ResultSource.h"
#include "ResultTypes.h"
#include "bottomToolWidget.h"

namespace {

const int PAGE_HEIGHT = 575;
const int LIST_WIDTH = 180;
const int DEVICE_NAME_END_MARGIN = 6;
const int WIDE_WINDOW = 1090;
const int LIST_SHARE = 6;
const int CONTENT_STRETCH = 7;
const int TOOL_STRETCH = 1;
const int NO_PAGE = -1;

// The group labels of the category list; every other row below the device
// row is a category's.
struct GroupLabel {
    int row;
    const char *text;
};
const GroupLabel GROUP_LABELS[] = {{1, "通讯类"}, {6, "图片类"}, {11, "其他"}};

const char *groupLabelAt(int row)
{
    for (const GroupLabel &label : GROUP_LABELS)
        if (label.row == row)
            return label.text;
    return "";
}

bool isCategoryRow(int row)
{
    return categoryAtRow(row) != nullptr;
}

// Rows whose click disables the export buttons: the device and group labels
// and the account choosers.
bool rowDisablesExport(int row)
{
    const CategoryInfo *category = categoryAtRow(row);
    return !category || category->chooser;
}

// The name without the count that updateItemText appended.
QString bareName(const QString &text)
{
    const int bracket = text.indexOf('(');
    return bracket > 0 ? text.left(bracket) : text;
}

} // namespace

PageDetailDBWidget::PageDetailDBWidget(ResultSource &source, QWidget *parent) : QWidget(parent), source(source)
{
    setFixedHeight(PAGE_HEIGHT);
    registerResultTypes();
    Init();
}

QString PageDetailDBWidget::currentBackupKey() const
{
    return source.backupKey();
}

void PageDetailDBWidget::buildPages()
{
    pages = new QStackedLayout;
    pages->setMargin(0);
    // In the order of CategoryPage.
    contacts = new DBPageConnect(source, this);
    messages = new DBPageMessage(source, this);
    weixinChooser = new DBPageWeixin(source, this);
    qqChooser = new DBPageQQ(source, this);
    localPictures = new DBPageLocalimg(source, this);
    weixinPictures = new DBPageWeixinimg(source, this);
    qqPictures = new DBPageQQImg(source, this);
    otherPictures = new DBPageOtherimg(source, this);
    notes = new DBPageBeiwanglu(source, this);
    calendar = new DBPageRili(source, this);
    reminders = new DBPageTixing(source, this);
    safari = new DBPageSafari(source, this);
    notesAttachments = new DBPageBWLFujian(source, this);
    weixinAttachChooser = new DBPageWeixinFujian(source, this);
    qqChatPage = new DBPageDetailQQ(source, this);
    weixinChatPage = new DBPageDetailWeixin(source, this);
    weixinAttachPage = new DBPageDetailWeixinFujian(source, this);
    scanning = new DBPageDefault(this);
    for (QWidget *page : std::initializer_list<QWidget *>{
             contacts, messages, weixinChooser, qqChooser, localPictures, weixinPictures, qqPictures, otherPictures,
             notes, calendar, reminders, safari, notesAttachments, weixinAttachChooser, qqChatPage, weixinChatPage,
             weixinAttachPage, scanning})
        pages->addWidget(page);
    assert(pages->count() == PAGE_COUNT && pages->indexOf(scanning) == PAGE_SCANNING);
    pages->setCurrentIndex(PAGE_SCANNING);
}

// After the pages' own connections, so that a page has loaded its results
// before it is shown.
void PageDetailDBWidget::connectPages()
{
    connect(&source, &ResultSource::resultsEntered, this, &PageDetailDBWidget::showEnteredBackup);
    connect(&source, &ResultSource::scanStarted, this, [this] { showScan(true); });
    connect(&source, &ResultSource::scanFailed, scanning, &DBPageDefault::showFailure);
    connect(&source, &ResultSource::scanFinished, this, [this] { showScan(false); });
    connect(&source, &ResultSource::categoryReady, this, &PageDetailDBWidget::showReady);
    connect(&source, &ResultSource::categoryEmpty, this,
            [this](ResultCategory category) { stopGif(rowOf(category)); });
    connect(&source, &ResultSource::weixinAccountsListed, this,
            [this] { updateItemText(rowOf(ResultCategory::WEIXIN)); });
    connect(&source, &ResultSource::weixinFriendImagesReady, this, [this] {
        if (getCurrentSelWidget() == weixinChatPage)
            weixinChatPage->updateTableImage();
    });
    connect(&source, &ResultSource::qqFriendImagesReady, this, [this] {
        if (getCurrentSelWidget() == qqChatPage)
            qqChatPage->updateTableImage();
    });
    connect(weixinAttachPage, &DBPageDetailWeixinFujian::exportsAvailable, this,
            &PageDetailDBWidget::setExportEnabled);
}

void PageDetailDBWidget::showEnteredBackup()
{
    const auto &backups = source.store().backupDetails;
    const auto shown = backups.find(source.backupKey().toStdString());
    if (shown != backups.end())
        changeLabelName(QString::fromStdString(shown->second->device_name));
    scanning->showScanning();
    bottomTool->backButton->setEnabled(false);
}

void PageDetailDBWidget::showScan(bool running)
{
    if (running) {
        scanning->showScanning();
        startAllLeftGif();
    } else {
        stopAllLeftGif();
        scanning->showEnded(anyResults());
    }
    bottomTool->backButton->setEnabled(!running);
}

bool PageDetailDBWidget::anyResults() const
{
    for (int category = 0; category < RESULT_CATEGORY_COUNT; ++category)
        if (categoryInfo(static_cast<ResultCategory>(category)).count(source.store()) > 0)
            return true;
    return false;
}

void PageDetailDBWidget::showReady(ResultCategory category)
{
    const CategoryInfo &info = categoryInfo(category);
    // Enabled first: only an enabled row can be selected.
    enableLeftLabel(info.row, true);
    if (!info.listedBeforeScan && getCurrentSelIndex() == PAGE_SCANNING) {
        switchIndexItem(info.row);
        switchPage(info.page);
    }
    stopGif(info.row);
    updateItemText(info.row);
}

void PageDetailDBWidget::Init()
{
    list = new QTableWidget(ROW_COUNT, 1, this);
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->setFrameShape(QFrame::NoFrame);
    list->verticalHeader()->setSectionsClickable(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setDefaultSectionSize(LIST_WIDTH);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setShowGrid(false);
    list->setFixedWidth(LIST_WIDTH);
    InitListItem();

    buildPages();

    auto *separator = new QWidget(this);
    separator->setFixedWidth(1);
    separator->setAutoFillBackground(true);
    separator->setStyleSheet("background-color:rgb(220,220,220);");

    bottomTool = new bottomToolWidget(this);

    auto *content = new QHBoxLayout;
    content->setMargin(0);
    content->addWidget(list);
    content->addWidget(separator);
    content->addLayout(pages, 1);
    auto *tools = new QHBoxLayout;
    tools->addWidget(bottomTool);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(content, CONTENT_STRETCH);
    column->addLayout(tools, TOOL_STRETCH);
    connectPages();
}

void PageDetailDBWidget::InitListItem()
{
    for (int row = ROW_DEVICE; row < ROW_COUNT; ++row)
        list->setItem(row, 0, new QTableWidgetItem);
    deviceLabel = new QLabel(list);
    QPalette palette = deviceLabel->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(QPalette::All, role, QColor(166, 167, 168));
    deviceLabel->setPalette(palette);
    QFont deviceFont("微软雅黑");
    deviceFont.setPixelSize(21);
    deviceLabel->setFont(deviceFont);
    deviceLabel->setFixedHeight(ListItemEx::ROW_HEIGHT);
    deviceLabel->setStyleSheet("background-color:rgb(240,247,253);");
    deviceLabel->setTextFormat(Qt::PlainText);
    list->setCellWidget(ROW_DEVICE, 0, deviceLabel);
    enableLeftLabel(ROW_DEVICE, false);

    for (int row = ROW_DEVICE + 1; row < ROW_COUNT; ++row) {
        if (const CategoryInfo *category = categoryAtRow(row)) {
            auto *item = new ListItemEx(list);
            item->Init(category->icon, tr(category->name));
            list->setCellWidget(row, 0, item);
        } else {
            auto *label = new ListLabelItem(list);
            label->Init(tr(groupLabelAt(row)));
            list->setCellWidget(row, 0, label);
            enableLeftLabel(row, false);
        }
        list->setRowHeight(row, ListItemEx::ROW_HEIGHT);
    }
    list->setRowHeight(ROW_DEVICE, ListItemEx::ROW_HEIGHT);

    list->setStyleSheet("selection-background-color: #c9e8ff;");
    // A mouse click sends both signals; the row click runs twice to the same end.
    connect(list, &QTableWidget::cellClicked, this, &PageDetailDBWidget::itemClicked);
    connect(list, &QTableWidget::cellPressed, this, &PageDetailDBWidget::itemClicked);
    connect(list, &QTableWidget::currentCellChanged, this, &PageDetailDBWidget::itemChanged);
    disableLeftLabel();
}

ListItemEx *PageDetailDBWidget::categoryRow(int row) const
{
    return isCategoryRow(row) ? static_cast<ListItemEx *>(list->cellWidget(row, 0)) : nullptr;
}

QWidget *PageDetailDBWidget::getWidget(int index) const
{
    return pages->widget(index);
}

int PageDetailDBWidget::getCurrentSelIndex() const
{
    return pages->currentIndex();
}

QWidget *PageDetailDBWidget::getCurrentSelWidget() const
{
    return pages->currentWidget();
}

void PageDetailDBWidget::switchPage(int index)
{
    if (index >= 0 && index < PAGE_COUNT)
        pages->setCurrentIndex(index);
}

void PageDetailDBWidget::itemClicked(int row, int column)
{
    QWidget *cell = list->cellWidget(row, column);
    if (!cell || !cell->isEnabled())
        return;
    setExportEnabled(!rowDisablesExport(row));
    if (const CategoryInfo *category = categoryAtRow(row))
        switchPage(category->page);
}

void PageDetailDBWidget::switchIndexItem(int row)
{
    list->selectRow(row);
    if (QWidget *cell = list->cellWidget(row, 0))
        cell->setFocus(Qt::OtherFocusReason);
    setExportEnabled(true);
}

// A grey row cannot be selected either: a click on it leaves the highlight
// on the row of the page shown.
void PageDetailDBWidget::enableLeftLabel(int row, bool enable)
{
    QWidget *cell = list->cellWidget(row, 0);
    if (!cell)
        return;
    cell->setEnabled(enable);
    list->item(row, 0)->setFlags(enable ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
}

void PageDetailDBWidget::disableLeftLabel()
{
    for (int row = 0; row < ROW_COUNT; ++row)
        if (categoryRow(row))
            enableLeftLabel(row, false);
}

void PageDetailDBWidget::startGif(int row)
{
    if (ListItemEx *item = categoryRow(row))
        item->startGif();
}

void PageDetailDBWidget::stopGif(int row)
{
    if (ListItemEx *item = categoryRow(row))
        item->stopGif();
}

void PageDetailDBWidget::startAllLeftGif()
{
    for (int row = 0; row < ROW_COUNT; ++row)
        startGif(row);
}

void PageDetailDBWidget::stopAllLeftGif()
{
    for (int row = 0; row < ROW_COUNT; ++row)
        stopGif(row);
}

void PageDetailDBWidget::updateItemText(int row)
{
    ListItemEx *item = categoryRow(row);
    if (!item)
        return;
    QString text = bareName(item->getLabelText());
    const size_t count = categoryAtRow(row)->count(source.store());
    if (count != 0)
        text += QString("(%1)").arg(count);
    item->updateLabelText(text);
}

void PageDetailDBWidget::resetAllItemText()
{
    for (int row = 0; row < ROW_COUNT; ++row)
        if (ListItemEx *item = categoryRow(row))
            item->updateLabelText(bareName(item->getLabelText()));
}

void PageDetailDBWidget::changeLabelName(const QString &name)
{
    if (name.isEmpty())
        return;
    deviceName = "  " + name;
    deviceLabel->setToolTip(name);
    showDeviceName();
}

void PageDetailDBWidget::showDeviceName()
{
    const int room = list->columnWidth(0) - DEVICE_NAME_END_MARGIN;
    deviceLabel->setText(deviceLabel->fontMetrics().elidedText(deviceName, Qt::ElideRight, room));
}

void PageDetailDBWidget::clearAllListData()
{
    contacts->clearData();
    messages->clearData();
    weixinChooser->clearData();
    weixinPictures->clearData();
    weixinAttachChooser->clearData();
    weixinChatPage->clearData();
    weixinAttachPage->clearData();
    qqChooser->clearData();
    qqPictures->clearData();
    qqChatPage->clearData();
    localPictures->clearData();
    otherPictures->clearData();
    notes->clearData();
    notesAttachments->clearData();
    calendar->clearData();
    reminders->clearData();
    safari->clearData();
}

void PageDetailDBWidget::resizeWidth(int width)
{
    const int listWidth = width <= WIDE_WINDOW ? LIST_WIDTH : width / LIST_SHARE;
    list->setFixedWidth(listWidth);
    list->horizontalHeader()->setDefaultSectionSize(listWidth);
    list->setColumnWidth(0, listWidth);
    showDeviceName();
}

void PageDetailDBWidget::resizePages(int width)
{
    localPictures->resize(width);
    weixinPictures->resize(width);
    qqPictures->resize(width);
    otherPictures->resize(width);
    weixinAttachPage->resize(width);
    notesAttachments->resize(width);
    qqChatPage->resize();
    weixinChatPage->resize();
    messages->resize();
    contacts->resize();
    notes->resize(width);
    calendar->resize(width);
    reminders->resize(width);
    safari->resize(width);
}

void PageDetailDBWidget::showAccountChooser(int page)
{
    setExportEnabled(false);
    switchPage(page);
}

namespace {

// The first stored account, in key order, whose identifier is id; end when none.
template <typename Map, typename Id>
typename Map::const_iterator accountWith(const Map &accounts, const std::string &id, Id idOf)
{
    return std::find_if(accounts.begin(), accounts.end(), [&](const auto &entry) { return idOf(entry.second) == id; });
}

std::map<std::string, wchat_account_info>::const_iterator weixinAccount(const DBHolder &store,
                                                                        const QString &userName)
{
    return accountWith(store.weixinAccounts, userName.toStdString(),
                       [](const wchat_account_info &account) { return account.usrName; });
}

} // namespace

void PageDetailDBWidget::viewWeixinRecord()
{
    const auto &accounts = source.store().weixinAccounts;
    const auto found = weixinAccount(source.store(), weixinChooser->getDefaultWXID());
    if (found != accounts.end()) {
        weixinChatPage->resetListStatus();
        weixinChatPage->accountKey = QString::fromStdString(found->first);
        wchat_account_info account = found->second;
        weixinChatPage->updateWXFriendsInfo(found->first, account);
        setExportEnabled(true);
    }
    switchPage(CategoryPage::WEIXIN_CHATS);
}

void PageDetailDBWidget::viewQQRecord()
{
    const auto &accounts = source.store().qqAccounts;
    const std::string uin = qqChooser->getDefaultUID().toStdString();
    const auto found = accountWith(accounts, uin, [](const mqq_account_detail &account) { return account.uin; });
    if (found != accounts.end()) {
        qqChatPage->currentAccount = QString::fromStdString(found->first);
        qqChatPage->resetListStatus();
        qqChatPage->updateQQFriendsInfo(found->first, found->second);
        setExportEnabled(true);
    }
    switchPage(CategoryPage::QQ_CHATS);
}

void PageDetailDBWidget::viewWeixinFJRecord()
{
    const auto &accounts = source.store().weixinAccounts;
    const auto found = weixinAccount(source.store(), weixinAttachChooser->getDefaultWXID());
    if (found != accounts.end()) {
        wchat_account_info account = found->second;
        weixinAttachPage->updateWXFujian(found->first, account);
    }
    switchPage(CategoryPage::WEIXIN_ATTACH);
}

void PageDetailDBWidget::setExportEnabled(bool enabled)
{
    bottomTool->setExportsEnabled(enabled);
}

void PageDetailDBWidget::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(rect(), QColor(255, 255, 255));
    QWidget::paintEvent(event);
}
