#ifndef LOOMFIX_RESULTS_QQMODEL_H
#define LOOMFIX_RESULTS_QQMODEL_H

#include <QString>
#include <vector>

#include "ChatListModel.h"
#include "RecordItemDelegate.h"
#include "RecordItems.h"

// Message count, highest first: the order every QQ list returns to.
bool sortByChatcount(const QQModelItem &a, const QQModelItem &b);

// The search looks at the name; the hide box keeps the conversations with
// messages.
struct QQRules {
    static bool before(const QQModelItem &a, const QQModelItem &b) { return sortByChatcount(a, b); }
    static bool contains(const QQModelItem &item, const QString &text)
    {
        return item.name.contains(text, Qt::CaseSensitive);
    }
    static bool marked(const QQModelItem &item) { return item.chatCount != 0; }
};

// The friends or the groups of one QQ account.
class QQModel : public FilterListModel<QQModelItem, QQRules, ChatListModel> {
    using Base = FilterListModel<QQModelItem, QQRules, ChatListModel>;

public:
    // The orders of sort().
    enum SortMode { TIME_ASCENDING = 1, TIME_DESCENDING = 2, COUNT_ASCENDING = 3, COUNT_DESCENDING = 4 };

    using Base::Base;
    using Base::getData;

    // The rows become the items, by message count.
    void initData(const std::vector<QQModelItem> &items);
    std::vector<QQModelItem> getData() const;
    // The shown row of the index; valid until the rows change.
    const QQModelItem *getItemData(const QModelIndex &index) const { return itemAt(index); }
    // Orders the shown rows; any other mode keeps the order.
    void sort(int mode) override;
};

// A QQ row: the tick box, the avatar and name, the last message time and the
// message count; rows with deleted messages are drawn red. The avatar is read
// at every paint, so pictures downloaded later show on the next repaint.
// The class name is the established one, misspelt.
class QQItemDeletegate : public RecordItemDelegate {
    Q_OBJECT
public:
    using RecordItemDelegate::RecordItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
    bool marked(const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
