#ifndef LOOMFIX_RESULTS_RECORDLISTPAGE_H
#define LOOMFIX_RESULTS_RECORDLISTPAGE_H

#include <QModelIndex>
#include <QWidget>
#include <vector>

#include "DBHolder.h"
#include "ResultSource.h"
#include "RecordListModel.h"

class QAbstractItemDelegate;
class QCheckBox;
class QLineEdit;
class QTableView;

// A category page of records: the list with a select-all bar on the left, the
// detail panel of one record on the right. A click on a row shows its record
// and flips its tick.
class RecordListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE_WIDTH = 900;

    // Fixes the page's width and fits the rows.
    void resize(int width);
    // Empties the list; the panel keeps the last record it showed.
    void clearData();
    QTableView *tableView() const { return view; }

public slots:
    void itemClicked(const QModelIndex &index);
    void selectAll(bool bSelect);

protected:
    // What a searchable page adds: a search box above the list and a hide
    // box at the head of the select-all bar; null for a page without them.
    struct Filters {
        QLineEdit *search;
        QCheckBox *hide;
    };

    explicit RecordListPage(QWidget *parent);
    void Init(RecordModelBase *model, QAbstractItemDelegate *delegate, QWidget *panel, const Filters &filters = {});
    void fitRows();
    // Shows the record of the model's row at index in the panel.
    virtual void showRecord(const QModelIndex &index) = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *view = nullptr;
    RecordModelBase *rows = nullptr;
};

// The page of one kind of record: Item is the record, Panel its detail panel,
// Delegate its row painter; the records come from one list of the result store.
template <typename Item, typename Panel, typename Delegate>
class RecordPage : public RecordListPage {
public:
    RecordPage(ResultSource &source, QWidget *parent, ResultCategory category, std::vector<Item> DBHolder::*records)
        : RecordListPage(parent), model(new RecordListModel<Item>(this)), panel(new Panel(this)), source(source),
          records(records)
    {
        Init(model, new Delegate(this), panel);
        whenReady(source, category, this);
    }

    // Loads the category's records and shows the first one.
    void updateUI()
    {
        const std::vector<Item> &list = source.store().*records;
        model->initData(list);
        fitRows();
        if (!list.empty())
            panel->updateItem(&list.front());
    }

    RecordListModel<Item> *const model;
    Panel *const panel;

protected:
    // The model's own copy is shown: the result store may have changed since
    // the list was loaded.
    void showRecord(const QModelIndex &index) override
    {
        if (const Item *item = model->itemAt(index))
            panel->updateItem(item);
    }

private:
    ResultSource &source;
    std::vector<Item> DBHolder::*const records;
};

#endif
