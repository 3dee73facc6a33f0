#include "carve/TableRead.h"

#include <algorithm>

namespace quelt {
namespace sqlite {

TableRead::Placement TableRead::place(size_t row, long long rowid, unsigned &page) const
{
    // A pointer that names no cell gives whatever SQLite reads there, past
    // the page's end it may be: its rowid tells nothing.
    const bool noCell = std::binary_search(noCells_.begin(), noCells_.end(), row);
    if (row >= rowids_.size() || (rowids_[row] != rowid && !noCell) || leaves_.empty())
        return UNKNOWN_PAGE;
    // The last leaf whose rows begin at or before this one.
    auto leaf = std::upper_bound(leaves_.begin(), leaves_.end(), row,
                                 [](size_t at, const Leaf &candidate) { return at < candidate.firstRow; });
    --leaf;
    page = leaf->page;
    if (!leaf->own)
        return OTHER_PAGE;
    return noCell ? NO_CELL : OWN_PAGE;
}

TableRead::Placement TableRead::Rows::next(long long rowid, unsigned &page)
{
    page = 0;
    if (!read_.strays())
        return OWN_PAGE;
    const Placement placement = lost_ ? UNKNOWN_PAGE : read_.place(row_++, rowid, page);
    lost_ = placement == UNKNOWN_PAGE;
    return placement;
}

void TableRead::clear()
{
    leaves_ = std::vector<Leaf>();
    rowids_ = std::vector<long long>();
    noCells_ = std::vector<size_t>();
    strays_ = false;
}

} // namespace sqlite
} // namespace quelt
