#include "TableWidgetEx.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "PageParts.h"

namespace {

enum Column { NAME, TIME, SERIAL, COLUMN_COUNT };
const int ROW_COUNT = 6;
const int TITLE_ROW = 0;
const int FIRST_BACKUP_ROW = 1;
const int TABLE_POINTS = 14;
const int COLUMN_WIDTH = 300;
const int ROW_HEIGHT = 48;
const QSize TABLE_SIZE(902, 290);
const QRect NOTICE_PLACE(351, 145, 220, 40);
const int NOTICE_PIXELS = 23;
const QColor NOTICE_COLOUR(209, 209, 209);
const QColor EVEN_ROW(245, 245, 246);
const QColor ODD_ROW(255, 255, 255);

} // namespace

TableWidgetEx::TableWidgetEx(QWidget *parent) : QWidget(parent), table(new QTableWidget(this))
{
    table->setColumnCount(COLUMN_COUNT);
    table->setFont(PageParts::pointFont(TABLE_POINTS));
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setSectionsClickable(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setDefaultSectionSize(COLUMN_WIDTH);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    setFixedSize(TABLE_SIZE);
    table->setGeometry(QRect(QPoint(1, 1), TABLE_SIZE));
    init_list(ROW_COUNT);

    notice = new QLabel(tr("没有找到iTunes备份文件"), this);
    notice->setObjectName("notice");
    notice->setFont(PageParts::pixelFont(NOTICE_PIXELS));
    QPalette palette = notice->palette();
    palette.setColor(QPalette::WindowText, NOTICE_COLOUR);
    palette.setColor(QPalette::Window, Qt::transparent);
    notice->setPalette(palette);
    // At least as wide as its text, which the interface font draws wider than
    // the place's 220 pixels, and centred in the middle column so that it
    // crosses no line of the table.
    const int width = qMax(NOTICE_PLACE.width(), notice->sizeHint().width());
    notice->setGeometry(COLUMN_WIDTH + (COLUMN_WIDTH - width) / 2, NOTICE_PLACE.y(), width, NOTICE_PLACE.height());
}

void TableWidgetEx::init_list(int rows)
{
    table->setRowCount(rows);
    const QString titles[COLUMN_COUNT] = {tr("设备名"), tr("最近备份时间"), tr("设备序列号")};
    for (int column = 0; column < COLUMN_COUNT; ++column)
        table->setItem(TITLE_ROW, column, new QTableWidgetItem(titles[column]));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setStyleSheet("selection-background-color: #c9e8ff; selection-color: #000000;");
    for (int row = 0; row < rows; ++row) {
        table->setRowHeight(row, ROW_HEIGHT);
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            if (row != TITLE_ROW)
                table->setItem(row, column, new QTableWidgetItem(QString()));
            QTableWidgetItem *cell = table->item(row, column);
            cell->setFlags(Qt::NoItemFlags);
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setBackground(row % 2 == 0 ? EVEN_ROW : ODD_ROW);
        }
    }
}

void TableWidgetEx::reset()
{
    count = 0;
    table->clear();
    init_list(ROW_COUNT);
}

bool TableWidgetEx::insertScanDevice(const QString &name, const QString &time, const QString &serial)
{
    if (count >= MAX_BACKUPS)
        return false;
    notice->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int row = FIRST_BACKUP_ROW; row <= count; ++row)
        if (table->item(row, SERIAL)->text() == serial && table->item(row, TIME)->text() == time)
            return false;

    ++count;
    const QString texts[COLUMN_COUNT] = {name, time, serial};
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        QTableWidgetItem *cell = table->item(count, column);
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cell->setText(texts[column]);
    }
    return true;
}

bool TableWidgetEx::getDefaultDeviceSerial(QString &name, QString &time, QString &serial) const
{
    int row = table->currentRow();
    if (row <= TITLE_ROW)
        row = FIRST_BACKUP_ROW;
    serial = table->item(row, SERIAL)->text();
    time = table->item(row, TIME)->text();
    name = table->item(row, NAME)->text();
    return !serial.isEmpty();
}
