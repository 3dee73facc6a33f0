#include "ChatListParts.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "ViewStyles.h"

namespace ChatListParts {

QWidget *dividerLine(QWidget *parent, bool vertical)
{
    auto *made = new QWidget(parent);
    if (vertical)
        made->setFixedWidth(1);
    else
        made->setFixedHeight(1);
    made->setAutoFillBackground(true);
    made->setStyleSheet("background-color:rgb(220,220,220);");
    return made;
}

QTableView *makeList(QWidget *parent, QAbstractItemDelegate *rows, QAbstractItemModel *model)
{
    auto *table = new QTableView(parent);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setFrameShape(QFrame::NoFrame);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setItemDelegate(rows);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setModel(model);
    table->setStyleSheet(ViewStyles::VIEW);
    table->horizontalScrollBar()->setStyleSheet(ViewStyles::HORIZONTAL_BAR);
    table->verticalScrollBar()->setStyleSheet(ViewStyles::VERTICAL_BAR);
    table->show();
    return table;
}

} // namespace ChatListParts
