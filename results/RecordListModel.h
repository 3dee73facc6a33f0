#ifndef LOOMFIX_RESULTS_RECORDLISTMODEL_H
#define LOOMFIX_RESULTS_RECORDLISTMODEL_H

#include <QAbstractTableModel>
#include <QVariant>
#include <vector>

#include "RecordItems.h"

// What a record list page needs of its model whatever the record type.
class RecordModelBase : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    // Removes every row.
    virtual void clearData() = 0;
    // Ticks (true) or unticks every row.
    virtual void selectAll(bool select) = 0;
};

// A one-column list of records, each with its tick. The check-state role
// answers the row's tick as a Qt::CheckState; every other role answers a copy
// of the whole record, which the row delegates paint. Base is RecordModelBase
// or an interface derived from it.
template <typename Item, typename Base = RecordModelBase>
class RecordListModel : public Base {
public:
    explicit RecordListModel(QObject *parent = nullptr) : Base(parent) {}

    // A flat list: rows have no children.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const Item *item = itemAt(index);
        if (!item)
            return QVariant();
        if (role == Qt::CheckStateRole)
            return QVariant::fromValue(static_cast<Qt::CheckState>(tickOf(*item)));
        return QVariant::fromValue(*item);
    }

    // Only the tick can be set; the view repaints the row itself after the
    // click that changed it, so no change is signalled.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || !itemAt(index))
            return false;
        setTick(rows[static_cast<size_t>(index.row())], value.toInt());
        return true;
    }

    // The rows become copies of the items, ticks included.
    void initData(const std::vector<Item> &items)
    {
        this->beginResetModel();
        rows = items;
        this->endResetModel();
    }

    void getData(std::vector<Item> &out) const { out = rows; }

    void clearData() override
    {
        this->beginResetModel();
        rows.clear();
        this->endResetModel();
    }

    void selectAll(bool select) override
    {
        this->beginResetModel();
        for (Item &row : rows)
            setTick(row, select ? Qt::Checked : Qt::Unchecked);
        this->endResetModel();
    }

    // The record of the index's row; null for an index this model has no row for.
    const Item *itemAt(const QModelIndex &index) const
    {
        if (!index.isValid() || index.model() != this || index.column() != 0 || index.row() >= rowCount())
            return nullptr;
        return &rows[static_cast<size_t>(index.row())];
    }

private:
    std::vector<Item> rows;
};

using SafariModel = RecordListModel<SafariDataItem>;
using NotesModel = RecordListModel<NotesDataItem>;
using CalendarModel = RecordListModel<CalendarDataItem>;
using RemindersModel = RecordListModel<RemindersDataItem>;

#endif
