#include "QQModel.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

const int AVATAR_LEFT = 55;
const int AVATAR_SIZE = 20;
const int NAME_LEFT = 80;
const int PLAIN_NAME_RIGHT = 149;
const char UNKNOWN_HEAD[] = ":/new/image/res/unknown.png";

QQModelItem itemOf(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).value<QQModelItem>();
}

} // namespace

bool sortByChatcount(const QQModelItem &a, const QQModelItem &b)
{
    return a.chatCount > b.chatCount;
}

void QQModel::initData(const std::vector<QQModelItem> &items)
{
    std::vector<QQModelItem> rows = items;
    std::stable_sort(rows.begin(), rows.end(), sortByChatcount);
    Base::initData(rows);
}

std::vector<QQModelItem> QQModel::getData() const
{
    std::vector<QQModelItem> rows;
    getData(rows);
    return rows;
}

void QQModel::sort(int mode)
{
    std::vector<QQModelItem> rows = getData();
    if (mode >= TIME_ASCENDING && mode <= COUNT_DESCENDING) {
        const bool byTime = mode == TIME_ASCENDING || mode == TIME_DESCENDING;
        const bool descending = mode == TIME_DESCENDING || mode == COUNT_DESCENDING;
        const auto less = [byTime](const QQModelItem &a, const QQModelItem &b) {
            return byTime ? a.lastTime < b.lastTime : a.chatCount < b.chatCount;
        };
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const QQModelItem &a, const QQModelItem &b) { return descending ? less(b, a) : less(a, b); });
    }
    // The rows a filter put aside stay aside.
    RecordListModel::initData(rows);
}

RecordItemDelegate::RowLayout QQItemDeletegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const QQModelItem item = itemOf(index);
    const int w = row.width(), l = 2 * w / 5, m = 4 * w / 5;
    const Column name = item.headImgPath.isEmpty() ? column(row, AVATAR_LEFT, PLAIN_NAME_RIGHT, item.name, true)
                                                   : column(row, NAME_LEFT, l - 1, item.name, true, l - NAME_LEFT);
    return RowLayout{{name, column(row, l, 2 * l - 1, item.lastTime, false),
                      column(row, m, m + w / 5 - 1, item.countText, false)},
                     {row.left() + l, row.left() + m}};
}

bool QQItemDeletegate::marked(const QModelIndex &index) const
{
    return itemOf(index).deleted;
}

void QQItemDeletegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    RecordItemDelegate::paint(painter, option, index);
    const QString path = itemOf(index).headImgPath;
    if (path.isEmpty())
        return;
    QImage avatar(path);
    if (avatar.isNull())
        avatar.load(UNKNOWN_HEAD);
    const QRect &row = option.rect;
    const QRect square(row.left() + AVATAR_LEFT, row.top() + row.height() / 2 - AVATAR_SIZE / 2, AVATAR_SIZE,
                       AVATAR_SIZE);
    painter->drawImage(square, avatar.scaled(AVATAR_SIZE, AVATAR_SIZE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
