#include "GridPage.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "LoadHelper.h"
#include "ViewStyles.h"

namespace {

const int LABEL_WIDTH = 80;
const int LABEL_POINTS = 14;
const int CHECK_BOX_SPACING = 60;
const int ROW_SPACING = 10;

QPushButton *pagingButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    const QString base = ":/new/image/res/" + name;
    LoadHelper::setButtonImage(button, base + "-01.png", base + "-02.png", base + "-03.png", base + "-04.png");
    return button;
}

} // namespace

GridPage::GridPage(QWidget *parent) : QWidget(parent)
{
    setFixedWidth(PAGE_WIDTH);
}

QHBoxLayout *GridPage::buildGrid(GridModelBase *model, GridItemDelegate *delegate, int checkBoxPoints)
{
    grid = model;
    tiles = delegate;
    grid->setItemSize(QSize(GridItemDelegate::TILE_SIZE, GridItemDelegate::TILE_SIZE));
    grid->updateLayout(width());

    view = new QTableView(this);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(tiles);
    view->setModel(grid);
    view->setShowGrid(false);
    view->show();
    view->setStyleSheet(ViewStyles::VIEW);
    view->horizontalScrollBar()->setStyleSheet(ViewStyles::HORIZONTAL_BAR);
    view->verticalScrollBar()->setStyleSheet(ViewStyles::VERTICAL_BAR);
    connect(tiles, &GridItemDelegate::pictureReady, view->viewport(), QOverload<>::of(&QWidget::update));

    auto *selectAllBox = new QCheckBox(tr("选择全部"), this);
    selectAllBox->setFont(QFont("微软雅黑", checkBoxPoints));
    connect(selectAllBox, &QCheckBox::clicked, this, &GridPage::selectAll);

    first = pagingButton(this, "left-f");
    forward = pagingButton(this, "left");
    next = pagingButton(this, "right");
    end = pagingButton(this, "right-l");
    label = new QLabel("1/1", this);
    label->setFixedWidth(LABEL_WIDTH);
    label->setFont(QFont("微软雅黑", LABEL_POINTS));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(first);
    row->addWidget(forward);
    row->addWidget(label);
    row->addWidget(next);
    row->addWidget(end);
    row->addStretch();
    row->addWidget(selectAllBox);
    row->addSpacing(CHECK_BOX_SPACING);

    connect(first, &QPushButton::clicked, this, &GridPage::firstPage);
    connect(forward, &QPushButton::clicked, this, &GridPage::forwardPage);
    connect(next, &QPushButton::clicked, this, &GridPage::nextPage);
    connect(end, &QPushButton::clicked, this, &GridPage::endPage);
    return row;
}

void GridPage::layOutOverPagingRow(QHBoxLayout *pagingRow)
{
    auto *column = new QVBoxLayout(this);
    column->setMargin(0);
    column->setSpacing(0);
    column->addWidget(view);
    column->addSpacing(ROW_SPACING);
    column->addLayout(pagingRow);
    column->addSpacing(ROW_SPACING);
}

void GridPage::resize(int width)
{
    setFixedWidth(width);
    grid->updateLayout(width);
    fitCells();
}

void GridPage::clearData()
{
    grid->clearData();
    tiles->dropPictures();
}

// A refresh may bring fewer pages than the one shown before: it starts
// again from the first page.
void GridPage::showNewItems()
{
    tiles->dropPictures();
    currentPage = 0;
    fitCells();
    switchPage();
}

void GridPage::switchPage()
{
    const int count = itemCount();
    const int last = GridModelBase::lastPage(count);
    const bool onLast = currentPage >= last;
    first->setEnabled(currentPage > 0);
    forward->setEnabled(currentPage > 0);
    next->setEnabled(!onLast);
    end->setEnabled(!onLast);
    label->setText(QString("%1/%2").arg(currentPage + 1).arg(GridModelBase::pageCount(count)));
    // The tiles of the page left need no pictures any more.
    tiles->skipWaitingPictures();
    grid->setPage(currentPage);
    view->scrollToTop();
    fitCells();
}

void GridPage::firstPage()
{
    currentPage = 0;
    switchPage();
}

void GridPage::forwardPage()
{
    qDebug() << "currentPage =" << currentPage;
    if (currentPage > 0)
        --currentPage;
    switchPage();
}

void GridPage::nextPage()
{
    const int count = itemCount();
    qDebug() << "pageCount =" << GridModelBase::pageCount(count) << ", currentPage =" << currentPage;
    if (currentPage < GridModelBase::lastPage(count))
        ++currentPage;
    switchPage();
}

void GridPage::endPage()
{
    currentPage = GridModelBase::lastPage(itemCount());
    switchPage();
}

void GridPage::selectAll(bool select)
{
    grid->selectAll(select);
}

void GridPage::fitCells()
{
    view->resizeRowsToContents();
    view->resizeColumnsToContents();
}

void GridPage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
    painter.end();
    QWidget::paintEvent(event);
}
