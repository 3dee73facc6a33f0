#include "PageDetailDBWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QVBoxLayout>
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
#include "GlobalManager.h"
#include "ListItemEx.h"
#include "ResultTypes.h"
#include "bottomToolWidget.h"

namespace {

const int PAGE_HEIGHT = 575;
const int LIST_WIDTH = 180;
const int WIDE_WINDOW = 1090;
const int LIST_SHARE = 6;
const int CONTENT_STRETCH = 7;
const int TOOL_STRETCH = 1;
const int NO_PAGE = -1;

// One row of the category list: a group label has no icon, page or count.
struct CategoryRow {
    const char *text;
    const char *icon;
    int page;
    size_t (*count)(const DBHolder &);
};

const CategoryRow ROWS[PageDetailDBWidget::ROW_COUNT] = {
    {"", nullptr, NO_PAGE, nullptr},
    {"通讯类", nullptr, NO_PAGE, nullptr},
    {"联系人", ":/new/image/res/Contact.png", 0, [](const DBHolder &s) { return s.contactDetails.size(); }},
    {"短信", ":/new/image/res/Messages.png", 1, [](const DBHolder &s) { return s.messageItems.size(); }},
    {"微信", ":/new/image/res/weixin.png", 2, [](const DBHolder &s) { return s.weixinAccounts.size(); }},
    {"QQ", ":/new/image/res/qqcontact.png", 3, [](const DBHolder &s) { return s.qqAccounts.size(); }},
    {"图片类", nullptr, NO_PAGE, nullptr},
    {"本机图片", ":/new/image/res/Photos.png", 4, [](const DBHolder &s) { return s.localImages.size(); }},
    {"微信图片", ":/new/image/res/wxpic.png", 5, [](const DBHolder &s) { return s.weixinImages.size(); }},
    {"QQ图片", ":/new/image/res/qqpic.png", 6, [](const DBHolder &s) { return s.qqImages.size(); }},
    {"其他图片", ":/new/image/res/apppic.png", 7, [](const DBHolder &s) { return s.otherImages.size(); }},
    {"其他", nullptr, NO_PAGE, nullptr},
    {"备忘录", ":/new/image/res/ico-notes.png", 8, [](const DBHolder &s) { return s.notesItems.size(); }},
    {"日历", ":/new/image/res/ico-rili.png", 9, [](const DBHolder &s) { return s.calendarItems.size(); }},
    {"提醒事项", ":/new/image/res/ico-tixing.png", 10, [](const DBHolder &s) { return s.remindersItems.size(); }},
    {"Safari", ":/new/image/res/ico-safari.png", 11, [](const DBHolder &s) { return s.safariItems.size(); }},
    {"备忘录附件", ":/new/image/res/ico-notesfj.png", 12, [](const DBHolder &s) { return s.notesAttachItems.size(); }},
    {"微信附件", ":/new/image/res/ico-weixinfj.png", 13, [](const DBHolder &s) { return s.weixinAccounts.size(); }},
};

bool isCategoryRow(int row)
{
    return row >= 0 && row < PageDetailDBWidget::ROW_COUNT && ROWS[row].icon != nullptr;
}

// Rows whose click disables the export buttons: the device and group labels
// and the account choosers.
bool rowDisablesExport(int row)
{
    for (int chooser : {0, 1, 4, 5, 6, 11, 17})
        if (row == chooser)
            return true;
    return false;
}

// The name without the count that updateItemText appended.
QString bareName(const QString &text)
{
    const int bracket = text.indexOf('(');
    return bracket > 0 ? text.left(bracket) : text;
}

template <typename Page>
void clearPage(QWidget *page)
{
    static_cast<Page *>(page)->clearData();
}

} // namespace

PageDetailDBWidget::PageDetailDBWidget(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(PAGE_HEIGHT);
    GlobalManager::Instance()->setDetailDB(this);
    registerResultTypes();
    Init();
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

    pages = new QStackedLayout;
    pages->setMargin(0);
    for (QWidget *page : std::initializer_list<QWidget *>{
             new DBPageConnect(this), new DBPageMessage(this), new DBPageWeixin(this), new DBPageQQ(this),
             new DBPageLocalimg(this), new DBPageWeixinimg(this), new DBPageQQImg(this), new DBPageOtherimg(this),
             new DBPageBeiwanglu(this), new DBPageRili(this), new DBPageTixing(this), new DBPageSafari(this),
             new DBPageBWLFujian(this), new DBPageWeixinFujian(this), new DBPageDetailQQ(this),
             new DBPageDetailWeixin(this), new DBPageDetailWeixinFujian(this), new DBPageDefault(this)})
        pages->addWidget(page);
    pages->setCurrentIndex(PAGE_SCANNING);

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
}

void PageDetailDBWidget::InitListItem()
{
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
    deviceLabel->setEnabled(false);

    for (int row = ROW_DEVICE + 1; row < ROW_COUNT; ++row) {
        const QString text = tr(ROWS[row].text);
        if (isCategoryRow(row)) {
            auto *item = new ListItemEx(list);
            item->Init(ROWS[row].icon, text);
            list->setCellWidget(row, 0, item);
        } else {
            auto *label = new ListLabelItem(list);
            label->Init(text);
            list->setCellWidget(row, 0, label);
            label->setEnabled(false);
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
    if (isCategoryRow(row))
        switchPage(ROWS[row].page);
}

void PageDetailDBWidget::switchIndexItem(int row)
{
    list->selectRow(row);
    if (QWidget *cell = list->cellWidget(row, 0))
        cell->setFocus(Qt::OtherFocusReason);
    setExportEnabled(true);
}

void PageDetailDBWidget::enableLeftLabel(int row, bool enable)
{
    if (QWidget *cell = list->cellWidget(row, 0))
        cell->setEnabled(enable);
}

void PageDetailDBWidget::disableLeftLabel()
{
    for (int row = 0; row < ROW_COUNT; ++row)
        if (ListItemEx *item = categoryRow(row))
            item->setEnabled(false);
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
    const size_t count = ROWS[row].count(*GlobalManager::Instance()->getDBHolder());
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
    if (!name.isEmpty())
        deviceLabel->setText("  " + name);
}

void PageDetailDBWidget::clearAllListData()
{
    clearPage<DBPageConnect>(getWidget(0));
    clearPage<DBPageMessage>(getWidget(1));
    clearPage<DBPageWeixin>(getWidget(2));
    clearPage<DBPageWeixinimg>(getWidget(5));
    clearPage<DBPageWeixinFujian>(getWidget(13));
    clearPage<DBPageDetailWeixin>(getWidget(15));
    clearPage<DBPageDetailWeixinFujian>(getWidget(16));
    clearPage<DBPageQQ>(getWidget(3));
    clearPage<DBPageQQImg>(getWidget(6));
    clearPage<DBPageDetailQQ>(getWidget(14));
    clearPage<DBPageLocalimg>(getWidget(4));
    clearPage<DBPageOtherimg>(getWidget(7));
    clearPage<DBPageBeiwanglu>(getWidget(8));
    clearPage<DBPageBWLFujian>(getWidget(12));
    clearPage<DBPageRili>(getWidget(9));
    clearPage<DBPageTixing>(getWidget(10));
    clearPage<DBPageSafari>(getWidget(11));
}

void PageDetailDBWidget::resizeWidth(int width)
{
    const int listWidth = width <= WIDE_WINDOW ? LIST_WIDTH : width / LIST_SHARE;
    list->setFixedWidth(listWidth);
    list->horizontalHeader()->setDefaultSectionSize(listWidth);
    list->setColumnWidth(0, listWidth);
}

void PageDetailDBWidget::setExportEnabled(bool enabled)
{
    bottomTool->exportSelButton->setEnabled(enabled);
    bottomTool->exportAllButton->setEnabled(enabled);
}

void PageDetailDBWidget::paintEvent(QPaintEvent *event)
{
    QPainter(this).fillRect(rect(), QColor(255, 255, 255));
    QWidget::paintEvent(event);
}
