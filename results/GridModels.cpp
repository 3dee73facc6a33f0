#include "GridModels.h"

#include <algorithm>

void GridModelBase::updateLayout(int width)
{
    beginResetModel();
    // A tile size not set yet, or a width narrower than one tile, still
    // gives one column.
    columns = itemSize.width() > 0 ? std::max(1, width / itemSize.width()) : 1;
    endResetModel();
}

void GridModelBase::setPage(int newPage)
{
    beginResetModel();
    page = std::max(0, newPage);
    endResetModel();
}

void GridModelBase::enableMPage(bool enable)
{
    beginResetModel();
    paged = enable;
    endResetModel();
}

int GridModelBase::rowCount(const QModelIndex &parent) const
{
    const int count = itemCount();
    if (parent.isValid() || count == 0)
        return 0;
    // A page past the last one shows nothing.
    const qint64 shown = paged ? std::clamp<qint64>(count - qint64(page) * PAGE_SIZE, 0, PAGE_SIZE) : count;
    return int((shown + columns - 1) / columns);
}

int GridModelBase::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

int GridModelBase::itemIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 ||
        index.column() >= columns)
        return -1;
    const qint64 i = qint64(index.row()) * columns + index.column() + (paged ? qint64(page) * PAGE_SIZE : 0);
    return i < itemCount() ? int(i) : -1;
}
