#ifndef LOOMFIX_RESULTS_GRIDMODELS_H
#define LOOMFIX_RESULTS_GRIDMODELS_H

#include <QAbstractTableModel>
#include <QSize>
#include <QString>
#include <QVariant>
#include <vector>

#include "RecordItems.h"

// Lays a flat list of items out as a grid of tiles, one page of PAGE_SIZE
// items at a time. The cell at (row, column) shows item
// row * columns + column + PAGE_SIZE * page; a cell past the last item is an
// empty cell: it reads as an unticked default item and cannot be ticked.
class GridModelBase : public QAbstractTableModel {
public:
    static constexpr int PAGE_SIZE = 500;

    // Pages needed for count items; 0 for none.
    static int pageCount(int count) { return (count + PAGE_SIZE - 1) / PAGE_SIZE; }
    // The last page index for count items; page 0 when there are none.
    static int lastPage(int count) { return count > 0 ? pageCount(count) - 1 : 0; }

    using QAbstractTableModel::QAbstractTableModel;

    // Only the width is used.
    void setItemSize(const QSize &size) { itemSize = size; }
    // As many whole tiles as fit into width, at least one.
    void updateLayout(int width);
    void setPage(int page);
    void enableMPage(bool enable);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

    virtual int itemCount() const = 0;
    virtual void selectAll(bool select) = 0;
    virtual void clearData() = 0;

protected:
    // The item index of a cell, or -1 for an invalid or empty cell.
    int itemIndex(const QModelIndex &index) const;

private:
    int columns = 1;
    QSize itemSize;
    int page = 0;
    bool paged = true;
};

template <typename Item>
class GridModel : public GridModelBase {
public:
    using GridModelBase::GridModelBase;

    int itemCount() const override { return static_cast<int>(items.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.column() < 0)
            return QVariant();
        const int i = itemIndex(index);
        if (role == Qt::CheckStateRole)
            return QVariant::fromValue(i < 0 ? Qt::Unchecked
                                             : static_cast<Qt::CheckState>(items[size_t(i)].checkState));
        return QVariant::fromValue(i < 0 ? Item() : items[size_t(i)]);
    }

    // Only the tick can be set; an empty cell accepts and ignores it.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() < 0 || index.column() < 0 || role != Qt::CheckStateRole)
            return false;
        const int i = itemIndex(index);
        if (i >= 0)
            items[size_t(i)].checkState = value.toInt();
        return true;
    }

    void selectAll(bool select) override
    {
        beginResetModel();
        for (Item &item : items)
            item.checkState = select ? Qt::Checked : Qt::Unchecked;
        endResetModel();
    }

    void initData(const std::vector<Item> &list)
    {
        beginResetModel();
        items = list;
        endResetModel();
    }

    void getData(std::vector<Item> &out) const { out = items; }

    void clearData() override
    {
        beginResetModel();
        items.clear();
        endResetModel();
    }

private:
    std::vector<Item> items;
};

// The model of every picture grid and of the WeChat attachments.
class WchatAttachModel : public GridModel<WchatAttachDataItem> {
public:
    using GridModel::GridModel;
};

class NotesAttachModel : public GridModel<NotesAttachDataItem> {
public:
    using GridModel::GridModel;
};

#endif
