#ifndef LOOMFIX_RESULTS_QQMODEL_H
#define LOOMFIX_RESULTS_QQMODEL_H

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "ChatListModel.h"
#include "RecordItemDelegate.h"

// One friend or group of a QQ account as its list shows it.
struct QQModelItem {
    QString name;        // the number in decimal when the reader gave no name
    QString lastTime;    // newest message, "%Y-%m-%d %H:%M:%S"; empty when none
    QString countText;   // "12", or "12(3)" with 3 deleted messages
    QString extraText;   // the reader's second text, kept as given
    QString headImgPath; // the avatar in the head-image cache
    qint64 uin = 0;      // friend number or group number
    int check = Qt::Unchecked; // or Qt::Checked
    int chatCount = 0;
    bool deleted = false; // the conversation has deleted messages
};
Q_DECLARE_METATYPE(QQModelItem)

inline int tickOf(const QQModelItem &item)
{
    return item.check;
}
inline void setTick(QQModelItem &item, int tick)
{
    item.check = tick;
}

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
