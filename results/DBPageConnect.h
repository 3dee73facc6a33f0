#ifndef LOOMFIX_RESULTS_DBPAGECONNECT_H
#define LOOMFIX_RESULTS_DBPAGECONNECT_H

#include <QString>
#include <QWidget>
#include <memory>

#include "FilterListPage.h"
#include "RecordItems.h"

struct address_detail;
class Ui_contact_view;
class ResultSource;

// The row of an address-book record: last name, first name and, when there
// is one, the display name in full-width parentheses.
ConnectDataItem connectRowOf(const address_detail &contact);

// Contacts sort by name, from the highest; the search looks at the name and
// every phone number; the hide box keeps the records that are not normal.
struct ContactRules {
    static bool before(const ConnectDataItem &a, const ConnectDataItem &b) { return b.name < a.name; }
    static bool contains(const ConnectDataItem &item, const QString &text);
    static bool marked(const ConnectDataItem &item) { return item.status != ConnectDataItem::NORMAL; }
};

using ConnectModel = FilterListModel<ConnectDataItem, ContactRules>;

// A contact row: the tick box and the name.
class ConnectItemDelegate : public FilterItemDelegate<ConnectDataItem, ContactRules> {
public:
    using FilterItemDelegate::FilterItemDelegate;
    RowLayout layoutRow(const QRect &row, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The detail panel of one contact: its picture, name, first phone number
// and e-mail address, all shown as plain text.
class contact_view : public QWidget {
    Q_OBJECT
public:
    explicit contact_view(QWidget *parent = nullptr);
    ~contact_view() override;
    void updateItem(const ConnectDataItem *item);

    const std::unique_ptr<Ui_contact_view> ui;
};

// Category page 0: the contacts.
class DBPageConnect : public FilterListPage {
    Q_OBJECT
public:
    explicit DBPageConnect(ResultSource &source, QWidget *parent = nullptr);
    // Lists every contact of the result store and shows the first.
    void updateUI();

    ConnectModel *const model;
    contact_view *const panel;

private:
    ResultSource &source;

protected:
    void showRecord(const QModelIndex &index) override;
};

#endif
