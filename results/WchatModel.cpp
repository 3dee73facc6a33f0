#include "WchatModel.h"

#include <QPainter>
#include <algorithm>
#include <QPixmap>

namespace {

const QString NO_MESSAGES = QStringLiteral("0");
const char *const UNKNOWN_HEAD = ":/new/image/res/unknown.png";
const int HEAD_LEFT = 55;
const int HEAD_SIZE = 20;
const int NAME_AFTER_HEAD = 80;
const int NAME_WITHOUT_HEAD_RIGHT = 149;

} // namespace

void WchatModel::initData(const std::vector<WchatDataItem> &items)
{
    std::vector<WchatDataItem> rows = items;
    std::stable_sort(rows.begin(), rows.end(), WchatRules::before);
    FilterListModel::initData(rows);
}

std::vector<WchatDataItem> WchatModel::getData() const
{
    std::vector<WchatDataItem> rows;
    getData(rows);
    return rows;
}

void WchatModel::sort(int mode)
{
    switch (mode) {
    case SORT_TIME_ASCENDING:
        sortShown([](const WchatDataItem &a, const WchatDataItem &b) { return a.time < b.time; });
        break;
    case SORT_TIME_DESCENDING:
        sortShown([](const WchatDataItem &a, const WchatDataItem &b) { return b.time < a.time; });
        break;
    case SORT_COUNT_ASCENDING:
        sortShown([](const WchatDataItem &a, const WchatDataItem &b) { return a.msgCount < b.msgCount; });
        break;
    case SORT_COUNT_DESCENDING:
        sortShown(WchatRules::before);
        break;
    default:
        beginResetModel();
        endResetModel();
        break;
    }
}

// The first rule that the flags name decides; without one every row is put
// aside, so a later filter can still bring it back.
bool WchatModel::keeps(int flags, const QString &text, const WchatDataItem &item) const
{
    const bool chatted = item.count != NO_MESSAGES;
    const bool keepChatted = flags & FILTER_KEEP_CHATTED, keepDeleted = flags & FILTER_KEEP_DELETED;
    if (keepChatted && keepDeleted)
        return chatted && item.hasDeleted;
    if (keepChatted)
        return chatted;
    if (keepDeleted)
        return item.hasDeleted;
    if (flags & FILTER_SEARCH)
        return WchatRules::contains(item, text);
    return flags & FILTER_SHOW_ALL;
}

RecordItemDelegate::RowLayout WchatItemDelegate::layoutRow(const QRect &row, const QModelIndex &index) const
{
    const WchatDataItem item = index.data(Qt::DisplayRole).value<WchatDataItem>();
    const int w = row.width(), u = 2 * w / 5, v = 4 * w / 5;
    const Column name = item.headImgPath.isEmpty()
                            ? column(row, HEAD_LEFT, NAME_WITHOUT_HEAD_RIGHT, item.name, true)
                            : column(row, NAME_AFTER_HEAD, u - 1, item.name, true, u - NAME_AFTER_HEAD);
    return RowLayout{{name, column(row, u, 2 * u - 1, item.time, false), column(row, v, v + w / 5 - 1, item.count, false)},
                     {row.left() + u, row.left() + v}};
}

// The head images are files of the head-image cache named without a suffix;
// the image loader finds the ".png" beside the name.
void WchatItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    RecordItemDelegate::paint(painter, option, index);
    const WchatDataItem item = index.data(Qt::DisplayRole).value<WchatDataItem>();
    if (item.headImgPath.isEmpty())
        return;
    QPixmap head(item.headImgPath);
    if (head.isNull())
        head.load(UNKNOWN_HEAD);
    const QRect &row = option.rect;
    painter->drawPixmap(row.left() + HEAD_LEFT, row.top() + row.height() / 2 - HEAD_SIZE / 2,
                        head.scaled(HEAD_SIZE, HEAD_SIZE, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
