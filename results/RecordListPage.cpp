#include "RecordListPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "ViewStyles.h"

namespace {

const int BAR_HEIGHT = 36;
const int BAR_INDENT = 20;
const int FILTER_BAR_INDENT = 22;
const int HIDE_BOX_STRETCH = 1;
const int SELECT_ALL_STRETCH = 2;
const int LIST_STRETCH = 2;
const int PANEL_STRETCH = 3;

} // namespace

RecordListPage::RecordListPage(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(PAGE_WIDTH);
}

void RecordListPage::Init(RecordModelBase *model, QAbstractItemDelegate *delegate, QWidget *panel,
                          const Filters &filters)
{
    rows = model;
    view = new QTableView(this);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(delegate);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setModel(model);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->show();
    view->setStyleSheet(ViewStyles::VIEW);
    view->horizontalScrollBar()->setStyleSheet(ViewStyles::HORIZONTAL_BAR);
    view->verticalScrollBar()->setStyleSheet(ViewStyles::VERTICAL_BAR);

    auto *separator = new QWidget(this);
    separator->setFixedWidth(1);
    separator->setAutoFillBackground(true);
    separator->setStyleSheet("background-color:rgb(220,220,220);");

    auto *selectAllBox = new QCheckBox(tr("选择全部"), this);
    selectAllBox->setFont(QFont("微软雅黑", 13));
    auto *bar = new QWidget(this);
    bar->setStyleSheet("background-color: rgb(222,236,248);");
    bar->setFixedHeight(BAR_HEIGHT);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setMargin(0);
    barRow->setSpacing(0);
    barRow->addSpacing(filters.hide ? FILTER_BAR_INDENT : BAR_INDENT);
    if (filters.hide) {
        barRow->addWidget(filters.hide);
        barRow->addStretch(HIDE_BOX_STRETCH);
    }
    barRow->addWidget(selectAllBox);
    barRow->addStretch(filters.hide ? SELECT_ALL_STRETCH : 0);

    auto *listColumn = new QVBoxLayout;
    listColumn->setMargin(0);
    listColumn->setSpacing(0);
    if (filters.search)
        listColumn->addWidget(filters.search);
    listColumn->addWidget(view);
    listColumn->addWidget(bar);

    auto *pageRow = new QHBoxLayout(this);
    pageRow->setMargin(0);
    pageRow->setSpacing(0);
    pageRow->addLayout(listColumn, LIST_STRETCH);
    pageRow->addWidget(separator);
    pageRow->addWidget(panel, PANEL_STRETCH);

    connect(view, &QTableView::clicked, this, &RecordListPage::itemClicked);
    connect(selectAllBox, &QCheckBox::clicked, this, &RecordListPage::selectAll);
}

void RecordListPage::fitRows()
{
    view->resizeRowsToContents();
    view->resizeColumnsToContents();
}

void RecordListPage::resize(int width)
{
    setFixedWidth(width);
    fitRows();
}

void RecordListPage::clearData()
{
    rows->clearData();
}

void RecordListPage::itemClicked(const QModelIndex &index)
{
    showRecord(index);
}

void RecordListPage::selectAll(bool bSelect)
{
    rows->selectAll(bSelect);
}

void RecordListPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
    QWidget::paintEvent(event);
}
