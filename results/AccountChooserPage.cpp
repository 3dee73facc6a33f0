#include "AccountChooserPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "DBHolder.h"
#include "ResultSource.h"
#include "HeadImageCache.h"
#include "LoadHelper.h"

namespace {

const int ROW_HEIGHT = 48;
const int LAYOUT_SPACING = 30;
const int FONT_SIZE = 14;
const int BAR_HEIGHT = 10;
const QColor ODD_ROW(255, 255, 255);
const QColor EVEN_ROW(245, 245, 246);
const char DEFAULT_HEAD[] = ":new/image/res/unknown.png";
const char WAITING_ICON[] = ":new/image/res/dengdai.png";
const char DONE_ICON[] = ":new/image/res/wancheng.png";
const char HEAD_NAME[] = "head";
const char BAR_NAME[] = "bar";
const char ICON_NAME[] = "state";
const char BAR_STYLE[] = "QProgressBar { border: none; background:rgb(220,220,220);border-radius: 5px; text-align: "
                         "center} QProgressBar::chunk { background-color: #4ece45; border-radius:5px;}";
const char HORIZONTAL_SCROLL_STYLE[] =
    "QScrollBar{background:transparent; height:10px;}QScrollBar::handle{background:lightgray; border:2px solid "
    "transparent; border-radius:5px;}QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:"
    "transparent;}QScrollBar::add-line{background:transparent;}";
const char VERTICAL_SCROLL_STYLE[] =
    "QScrollBar{background:transparent; width: 10px;}QScrollBar::handle{background:lightgray; border:2px solid "
    "transparent; border-radius:5px;}QScrollBar::handle:hover{background:gray;}QScrollBar::sub-line{background:"
    "transparent;}QScrollBar::add-line{background:transparent;}";
const Qt::ItemFlags ACCOUNT_FLAGS = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

QFont pageFont()
{
    QFont font("微软雅黑");
    font.setPointSize(FONT_SIZE);
    return font;
}

// A cell widget holding the given widgets side by side.
QWidget *cellOf(std::initializer_list<QWidget *> parts, bool centred)
{
    auto *cell = new QWidget;
    auto *row = new QHBoxLayout(cell);
    row->setMargin(0);
    if (centred) {
        row->setSpacing(0);
        row->addStretch();
    }
    for (QWidget *part : parts)
        row->addWidget(part);
    if (centred)
        row->addStretch();
    return cell;
}

} // namespace

AccountChooserPage::AccountChooserPage(ResultSource &source, QWidget *parent, Form form)
    : QWidget(parent), source(source), form(std::move(form))
{
    Init();
}

void AccountChooserPage::Init()
{
    auto *prompt = new QLabel(form.prompt, this);
    prompt->setFont(pageFont());
    table = new QTableWidget(this);
    table->setFont(pageFont());
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setColumnCount(form.titles.size());
    for (int c = 0; c < int(form.columnWidths.size()); ++c)
        table->setColumnWidth(c, form.columnWidths[size_t(c)]);
    table->setFixedSize(form.tableSize);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionsClickable(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setStyleSheet("selection-background-color: #c9e8ff; selection-color: #000000;");
    if (form.styledScrollBars) {
        table->horizontalScrollBar()->setStyleSheet(HORIZONTAL_SCROLL_STYLE);
        table->verticalScrollBar()->setStyleSheet(VERTICAL_SCROLL_STYLE);
    }
    viewButton = new QPushButton(this);
    LoadHelper::setButtonImage(viewButton, ":/new/image/res/btn-chakan-01.png", ":/new/image/res/btn-chakan-02.png",
                               ":/new/image/res/btn-chakan-03.png", form.disabledViewImage);
    viewButton->setCursor(Qt::PointingHandCursor);
    connect(viewButton, &QPushButton::clicked, this, &AccountChooserPage::dirClick);

    auto *column = new QVBoxLayout;
    column->setSpacing(LAYOUT_SPACING);
    column->addStretch();
    column->addWidget(prompt, 0, Qt::AlignHCenter);
    column->addWidget(table, 0, Qt::AlignHCenter);
    column->addWidget(viewButton, 0, Qt::AlignHCenter);
    column->addStretch();
    setLayout(column);
}

void AccountChooserPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::white);
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}

void AccountChooserPage::setTitleRow()
{
    for (int c = 0; c < table->columnCount(); ++c)
        table->setItem(TITLE_ROW, c, new QTableWidgetItem(form.titles.value(c)));
}

void AccountChooserPage::dressRow(int r)
{
    table->setRowHeight(r, ROW_HEIGHT);
    for (int c = 0; c < table->columnCount(); ++c) {
        QTableWidgetItem *item = table->item(r, c);
        if (!item) {
            item = new QTableWidgetItem(QString());
            table->setItem(r, c, item);
        }
        item->setTextAlignment(Qt::AlignCenter);
        item->setFlags(Qt::NoItemFlags);
        item->setBackground(r % 2 ? ODD_ROW : EVEN_ROW);
    }
}

int AccountChooserPage::addAccountRow(const QString &id, bool done)
{
    const int r = ++accounts;
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < table->columnCount(); ++c)
        if (QTableWidgetItem *item = table->item(r, c))
            item->setFlags(ACCOUNT_FLAGS);
    table->item(r, ID_COLUMN)->setText(id);
    makeStatusCell(r, done);
    makeHeadCell(r);
    return r;
}

void AccountChooserPage::makeStatusCell(int row, bool done)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(BAR_NAME);
    bar->setRange(0, DONE);
    bar->setValue(done ? DONE : 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(BAR_HEIGHT);
    bar->setFixedWidth(form.barWidth);
    bar->setStyleSheet(BAR_STYLE);
    auto *icon = new QLabel;
    icon->setObjectName(ICON_NAME);
    icon->setPixmap(QPixmap(done ? DONE_ICON : WAITING_ICON));
    table->setCellWidget(row, table->columnCount() - 1, cellOf({bar, icon}, false));
}

void AccountChooserPage::makeHeadCell(int row)
{
    auto *head = new QLabel;
    head->setObjectName(HEAD_NAME);
    head->setAlignment(Qt::AlignCenter);
    head->setPixmap(QPixmap(DEFAULT_HEAD));
    table->setCellWidget(row, 0, cellOf({head}, true));
}

QProgressBar *AccountChooserPage::statusBar(int row) const
{
    const QWidget *cell = table->cellWidget(row, table->columnCount() - 1);
    return cell ? cell->findChild<QProgressBar *>(BAR_NAME) : nullptr;
}

QLabel *AccountChooserPage::statusIcon(int row) const
{
    const QWidget *cell = table->cellWidget(row, table->columnCount() - 1);
    return cell ? cell->findChild<QLabel *>(ICON_NAME) : nullptr;
}

QLabel *AccountChooserPage::headLabel(int row) const
{
    const QWidget *cell = table->cellWidget(row, 0);
    return cell ? cell->findChild<QLabel *>(HEAD_NAME) : nullptr;
}

void AccountChooserPage::setDone(int row)
{
    statusBar(row)->setValue(DONE);
    statusIcon(row)->setPixmap(QPixmap(DONE_ICON));
}

int AccountChooserPage::rowOf(const std::string &id) const
{
    for (int r = accounts; r > TITLE_ROW; --r) {
        const QTableWidgetItem *item = table->item(r, ID_COLUMN);
        if (item && item->text().toUtf8().toStdString() == id)
            return r;
    }
    return -1;
}

void AccountChooserPage::showHeadImage(int row, const QString &path)
{
    QLabel *head = headLabel(row);
    if (!head)
        return;
    head->setScaledContents(true);
    head->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
    head->setFixedSize(HEAD_SIZE, HEAD_SIZE);
}

QString AccountChooserPage::chosenId() const
{
    int r = table->currentRow();
    if (r <= TITLE_ROW)
        r = TITLE_ROW + 1;
    const QTableWidgetItem *item = table->item(r, ID_COLUMN);
    return item ? item->text() : QString();
}

void AccountChooserPage::dropCellWidget(int row, int column)
{
    QWidget *cell = table->cellWidget(row, column);
    table->removeCellWidget(row, column);
    delete cell;
}

void AccountChooserPage::forgetAccounts()
{
    accounts = 0;
}

WeixinChooserPage::WeixinChooserPage(ResultSource &source, QWidget *parent, bool rowsStartDone,
                                     QString disabledViewImage)
    : AccountChooserPage(source, parent, Form{tr("已检测到你手机登录过的微信号，请选择你需要恢复的微信号："),
                                      {tr("头像"), tr("微信号"), tr("昵称"), tr("手机号码"), tr("状态")},
                                      {90, 180, 140, 140, 140},
                                      QSize(692, 242),
                                      80,
                                      disabledViewImage,
                                      true}),
      rowsStartDone(rowsStartDone)
{
    connect(&source, &ResultSource::weixinAccountsListed, this, &WeixinChooserPage::listAccounts);
}

void WeixinChooserPage::listAccounts()
{
    const auto &accounts = source.store().weixinAccounts;
    init_list(std::max(MIN_ACCOUNT_ROWS, int(accounts.size())));
    for (const auto &account : accounts)
        insertWXAccount(&account.second);
}

void WeixinChooserPage::init_list(int n)
{
    table->setRowCount(n + 1);
    setTitleRow();
    for (int r = TITLE_ROW; r <= n; ++r)
        dressRow(r);
}

void WeixinChooserPage::insertWXAccount(const wchat_account_info *info)
{
    if (info->usrName.empty())
        return;
    const int r = addAccountRow(QString::fromStdString(info->usrName), rowsStartDone);
    table->item(r, 2)->setText(QString::fromStdString(info->nickName));
    table->item(r, 3)->setText(QString::fromStdString(info->mobilePhone));
}

int WeixinChooserPage::rowOfKey(const std::string &key) const
{
    const auto &accounts = source.store().weixinAccounts;
    const auto found = accounts.find(key);
    return found == accounts.end() ? -1 : rowOf(found->second.usrName);
}

void WeixinChooserPage::updateHeadImg(std::string key)
{
    const int r = rowOfKey(key);
    if (r < 0)
        return;
    const QString name = table->item(r, ID_COLUMN)->text();
    showHeadImage(r, HeadImageCache::wxAccountImage(name));
}

void WeixinChooserPage::clearData()
{
    forgetAccounts();
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            dropCellWidget(r, c);
    table->clear();
}
