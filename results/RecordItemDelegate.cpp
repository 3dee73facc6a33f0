#include "RecordItemDelegate.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "app_calendar.h"
#include "app_note.h"
#include "app_safari.h"

namespace {

const QColor FOCUS_FILL(222, 236, 248);
const QColor ROW_FILL(255, 255, 255);
const QColor SEPARATOR(228, 228, 228);
const QColor TEXT(51, 51, 51);
const QColor MARKED_TEXT(220, 0, 0);
const int CHECK_BOX_LEFT = 20;
const int CHECK_BOX_SIZE = 16;
const int TITLE_LEFT = 54;

// The columns are measured for text 12 pixels high (a 12-point font where a
// point is a pixel); a 12-point font at 96 dpi cuts every time column.
const QFont &rowFont()
{
    static const QFont font = [] {
        QFont made("微软雅黑");
        made.setPixelSize(12);
        return made;
    }();
    return font;
}

// The main window's width at its last resize; its designed width before the
// first resize (or without a window), so rows never get a negative width.
int toldWindowWidth = 0;

int windowWidth()
{
    return toldWindowWidth > 0 ? toldWindowWidth : RecordItemDelegate::DESIGNED_WINDOW_WIDTH;
}

template <typename Item>
Item itemOf(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).value<Item>();
}

} // namespace

void RecordItemDelegate::setWindowWidth(int width)
{
    toldWindowWidth = width;
}

QRect RecordItemDelegate::checkBoxRect(const QRect &row)
{
    return QRect(row.left() + CHECK_BOX_LEFT, row.top() + row.height() / 2 - CHECK_BOX_SIZE / 2, CHECK_BOX_SIZE,
                 CHECK_BOX_SIZE);
}

RecordItemDelegate::Column RecordItemDelegate::column(const QRect &row, int x1, int x2, const QString &text,
                                                      bool title, int elideWidth)
{
    const Qt::Alignment alignment = title ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter;
    return Column{QRect(QPoint(row.left() + x1, row.top()), QPoint(row.left() + x2, row.top() + ROW_HEIGHT - 1)), text,
                  alignment, elideWidth};
}

void RecordItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect &row = option.rect;
    painter->save();
    painter->fillRect(row, option.state & QStyle::State_HasFocus ? FOCUS_FILL : ROW_FILL);
    painter->setFont(rowFont());
    painter->setPen(marked(index) ? MARKED_TEXT : TEXT);
    const RowLayout layout = layoutRow(row, index);
    drawCheck(painter, option, checkBoxRect(row), static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt()));
    for (const Column &column : layout.columns) {
        const QString text =
            column.elideWidth > 0
                ? painter->fontMetrics().elidedText(column.text, Qt::ElideRight, column.elideWidth, Qt::TextShowMnemonic)
                : column.text;
        painter->save();
        painter->setClipRect(column.box);
        painter->drawText(column.box, static_cast<int>(column.alignment), text);
        painter->restore();
    }
    for (int x : layout.separators)
        painter->fillRect(QRect(x, row.top(), 1, ROW_HEIGHT), SEPARATOR);
    painter->restore();
}

int RecordItemDelegate::pageArea()
{
    const int width = windowWidth();
    return width - width / 6;
}

QSize RecordItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const int area = pageArea();
    return QSize(area - 3 * (area / 5), ROW_HEIGHT);
}

QWidget *RecordItemDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    return nullptr;
}

bool RecordItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->localPos().toPoint()))
        return false;
    const int state = model->data(index, Qt::CheckStateRole).toInt();
    return model->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

RecordItemDelegate::RowLayout SafariItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const SafariDataItem item = itemOf<SafariDataItem>(index);
    const int w = row.width(), split = 3 * w / 5;
    return RowLayout{{column(row, TITLE_LEFT, split - 11, item.title, true, split - 64),
                      column(row, split, split + 2 * w / 5 - 1, item.visitTime, false)},
                     {row.left() + split}};
}

RecordItemDelegate::RowLayout NotesItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const NotesDataItem item = itemOf<NotesDataItem>(index);
    return RowLayout{{column(row, TITLE_LEFT, 223, item.title, true, 165), column(row, 210, 369, item.createTime, false)},
                     {row.left() + 220}};
}

RecordItemDelegate::RowLayout CalendarItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const CalendarDataItem item = itemOf<CalendarDataItem>(index);
    const int half = row.width() / 2;
    return RowLayout{{column(row, TITLE_LEFT, half - 1, item.title, true),
                      column(row, half + 15, 2 * half - 6, item.createTime, false)},
                     {row.left() + half}};
}

RecordItemDelegate::RowLayout RemindersItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const RemindersDataItem item = itemOf<RemindersDataItem>(index);
    const int w = row.width(), half = w / 2, status = half + 13 * w / 36;
    return RowLayout{{column(row, TITLE_LEFT, half - 11, item.title, true, half - 64),
                      column(row, half - 10, status - 11, item.createTime, false),
                      column(row, status - 15, status + 54, item.done ? tr("已完成") : tr("未完成"), false)},
                     {row.left() + half - 10, row.left() + status - 10}};
}
