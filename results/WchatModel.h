#ifndef LOOMFIX_RESULTS_WCHATMODEL_H
#define LOOMFIX_RESULTS_WCHATMODEL_H

#include <QString>
#include <vector>

#include "ChatListModel.h"
#include "FilterListPage.h"
#include "RecordItems.h"

// Contacts come with the most messages first; the search looks at the pinyin,
// then at the name; contacts with recovered messages are drawn red.
struct WchatRules {
    static bool before(const WchatDataItem &a, const WchatDataItem &b) { return a.msgCount > b.msgCount; }
    static bool contains(const WchatDataItem &item, const QString &text)
    {
        return item.pinyin.contains(text, Qt::CaseSensitive) || item.name.contains(text, Qt::CaseSensitive);
    }
    static bool marked(const WchatDataItem &item) { return item.hasDeleted; }
};

// One contact list of a WeChat account (friends, chat rooms or public
// accounts).
class WchatModel : public FilterListModel<WchatDataItem, WchatRules, ChatListModel> {
public:
    explicit WchatModel(QObject *parent = nullptr) : FilterListModel(parent) {}

    // The rows become copies of the items in the count order.
    void initData(const std::vector<WchatDataItem> &items);
    using FilterListModel::getData;
    // The shown rows with their ticks.
    std::vector<WchatDataItem> getData() const;
    // The shown row of the index; null for an index without a row.
    const WchatDataItem *getItemData(const QModelIndex &index) const { return itemAt(index); }
    // Reorders the shown rows by a ListSortMode; another mode keeps the order.
    void sort(int mode) override;

protected:
    bool keeps(int flags, const QString &text, const WchatDataItem &item) const override;
};

// A contact row: the tick box, the head image and name, the last chat time and
// the message count.
class WchatItemDelegate : public FilterItemDelegate<WchatDataItem, WchatRules> {
    Q_OBJECT
public:
    using FilterItemDelegate::FilterItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
