#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/Incident.h"
#include "schema/Table.h"

#include <algorithm>
#include <memory>

// The table of a leaf that no tree reaches: the one whose open rowid ranges
// and columns it fits, or, for a leaf whose rows no open range takes (lost
// from its tree or from the freelist), a table of its columns.

namespace quelt {
namespace sqlite {

using namespace btree;

unsigned PageMap::columnsOf(const char *page, const BtreeCell &cell) const
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    long long value = 0;
    unsigned used = 0;
    unsigned at = cell.start;
    for (int skipped = 0; skipped < 2; ++skipped) {
        if (!varintAt(bytes, at, cell.end, value, used))
            return 0;
        at += used;
    }
    long long headerSize = 0;
    if (!varintAt(bytes, at, cell.end, headerSize, used) || headerSize < 1)
        return 0;
    unsigned long long headerEnd = std::min<unsigned long long>(at + static_cast<unsigned long long>(headerSize), cell.recordEnd);
    unsigned columns = 0;
    for (at += used; at < headerEnd && varintAt(bytes, at, static_cast<unsigned>(headerEnd), value, used); at += used)
        ++columns;
    return columns;
}

int PageMap::fittingTree(std::vector<Tree> &trees, const std::vector<int> &owners, unsigned pageNumber,
                         std::vector<BtreeCell> &cells, bool &runsRead, bool &lost) const
{
    const char *page = pageAt(pageNumber);
    cellsInPointerOrder(page, pageNumber, usableSize_, headerOf(page, pageNumber), cells);
    long long low = HIGHEST_ROWID;
    long long high = LOWEST_ROWID;
    unsigned columns = 0;
    for (const BtreeCell &cell : cells) {
        low = std::min(low, cell.rowid);
        high = std::max(high, cell.rowid);
        columns = std::max(columns, columnsOf(page, cell));
    }
    std::vector<int> fitting;
    // By fitting tree, how closely the page fits the open range of it that
    // it fits closest.
    std::vector<unsigned long long> gaps;
    // From 1: the schema table's own rows are never carved.
    for (size_t i = 1; i < trees.size(); ++i) {
        const Tree &tree = trees[i];
        if (!tree.table || (tree.columns != 0 && columns != 0 && tree.columns != columns))
            continue;
        unsigned long long gap = NO_FIT;
        for (const std::pair<long long, long long> &range : tree.open) {
            if (cells.empty() || (inRowidRange(low, range.first, range.second) && high <= range.second))
                gap = std::min(gap, rangeGap(pageNumber, range.first, range.second));
        }
        if (gap != NO_FIT) {
            fitting.push_back(static_cast<int>(i));
            gaps.push_back(gap);
        }
    }
    if (fitting.size() > 1 && !cells.empty() && keepClosest(fitting, gaps))
        return fitting.front();
    // Rows off every tree and every open range: a leaf whose pointer now
    // names another page of its range, or a freed one that the freelist
    // lost, whose rows may be stale copies of its table's.
    lost = fitting.empty() && columns != 0;
    for (size_t i = 1; lost && i < trees.size(); ++i) {
        Tree &tree = trees[i];
        if (tree.table && (tree.columns != 0 ? tree.columns : declaredColumns(tree)) == columns)
            fitting.push_back(static_cast<int>(i));
    }
    // Rowids tell nothing between tables carved alike.
    if (!cells.empty() && carvedAlike(trees, fitting))
        return UNDECIDED;
    if (fitting.size() > 1 && !runsRead) {
        readRuns(trees, owners, {});
        runsRead = true;
    }
    return fitting.empty() ? -1 : chooseByRowids(trees, pageNumber, fitting, columns, lost);
}

int PageMap::pickTree(std::vector<Tree> &trees, const std::vector<int> &fitting, unsigned pageColumns) const
{
    for (int index : fitting) {
        if (fitting.size() == 1 || (pageColumns != 0 && declaredColumns(trees[static_cast<size_t>(index)]) == pageColumns))
            return index;
    }
    return fitting.front();
}

unsigned PageMap::declaredColumns(Tree &tree) const
{
    if (tree.declared < 0) {
        tree.declared = 0;
        common::Incident incident;
        std::unique_ptr<schema::Table> table(
            tree.sqlBytes == 0 ? nullptr
                               : schema::Table::parse(std::string(pageAt(tree.sqlPage) + tree.sqlAt, tree.sqlBytes), incident));
        if (table && incident.succeeded())
            tree.declared = static_cast<int>(table->getFieldNum());
    }
    return static_cast<unsigned>(tree.declared);
}

} // namespace sqlite
} // namespace quelt
