#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/Incident.h"
#include "schema/Table.h"

#include <algorithm>
#include <memory>

// Which table a page belongs to. Each table's b-tree is walked from its root,
// and each child pointer hands its page the rowid range that the keys on
// either side of it bound:
//
//    left child of key K[i]:   rowids in (K[i-1], K[i]]
//    right child:              rowids in (K[last], parent's high]
//
// A page is claimed for the tree only when its own keys or rowids lie in the
// range it is handed; a range whose pointer reaches no fitting page stays
// open, for a leaf that no tree reaches to fall into. A root leaf is its
// table's whatever its cell pointers say. A page that two trees claim, or
// that falls into the open ranges of two, goes to one of them.

namespace quelt {
namespace sqlite {

using namespace btree;

bool PageMap::fitsRange(const char *page, unsigned pageNumber, long long low, long long high,
                        std::vector<BtreeCell> &cells) const
{
    uint8_t flag = flagOf(page, pageNumber);
    if (flag == TABLE_LEAF)
        return leafFitsRange(page, pageNumber, low, high, cells);
    if (flag != TABLE_INTERIOR)
        return false;
    cellsInPointerOrder(page, pageNumber, usableSize_, cells);
    if (cells.size() != SqliteFacility::readBe16(page + headerOffset(pageNumber) + CELL_COUNT))
        return false;
    long long last = low;
    for (const BtreeCell &cell : cells) {
        // Keys ascend strictly within (low, high].
        if ((cell.rowid <= last && !(last == LOWEST_ROWID && cell.rowid == LOWEST_ROWID)) || cell.rowid > high)
            return false;
        last = cell.rowid;
    }
    return true;
}

bool PageMap::leafFitsRange(const char *page, unsigned pageNumber, long long low, long long high,
                            std::vector<BtreeCell> &cells) const
{
    // The first and the last cell in key order bound the leaf's rowids:
    // reading those two keeps the walk cheap on large tables.
    cells.clear();
    unsigned header = headerOffset(pageNumber);
    unsigned count = SqliteFacility::readBe16(page + header + CELL_COUNT);
    unsigned pointers = header + LEAF_HEADER;
    unsigned pointersEnd = pointers + CELL_POINTER_BYTES * count;
    if (count == 0)
        return true;
    if (pointersEnd > usableSize_)
        return false;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    for (unsigned i : {0u, count - 1}) {
        unsigned start = SqliteFacility::readBe16(page + pointers + CELL_POINTER_BYTES * i);
        BtreeCell cell;
        if (start < pointersEnd || start >= usableSize_ || !readCell(bytes, TABLE_LEAF, start, usableSize_, cell))
            return false;
        cells.push_back(cell);
    }
    long long first = cells.front().rowid;
    long long last = cells.back().rowid;
    return (first > low || (low == LOWEST_ROWID && first == LOWEST_ROWID)) && first <= last && last <= high;
}

void PageMap::claimTree(int index, Tree &tree, std::vector<int> &owners, std::vector<unsigned> &visits,
                        std::vector<unsigned> *reached, std::vector<Claim> &contested) const
{
    struct Slot {
        unsigned page;
        long long low;
        long long high;
    };
    const unsigned stamp = static_cast<unsigned>(index) + 1;
    std::vector<Slot> pending{{tree.root, LOWEST_ROWID, HIGHEST_ROWID}};
    std::vector<BtreeCell> cells;
    // Each page is entered once per tree and adds one slot per cell, so the
    // walk is bounded by the cells of the file.
    while (!pending.empty()) {
        Slot slot = pending.back();
        pending.pop_back();
        unsigned n = slot.page;
        if (n < 1 || n > pages_ || visits[n] == stamp) {
            tree.open.push_back({slot.low, slot.high});
            continue;
        }
        bool fits = fitsRange(pageAt(n), n, slot.low, slot.high, cells);
        // The schema names the root: a root leaf whose pointers are broken
        // is still the table's, its rows read from its cell-content area.
        bool rootLeaf = n == tree.root && slot.low == LOWEST_ROWID && slot.high == HIGHEST_ROWID
            && flagOf(pageAt(n), n) == TABLE_LEAF;
        if (!fits && !rootLeaf) {
            tree.open.push_back({slot.low, slot.high});
            continue;
        }
        visits[n] = stamp;
        if (owners[n] == NO_OWNER)
            owners[n] = index;
        else if (owners[n] != index)
            contested.push_back({n, index});
        if (reached)
            reached->push_back(n);
        const char *page = pageAt(n);
        if (flagOf(page, n) == TABLE_LEAF) {
            if (fits && !cells.empty())
                tree.columns = std::max(tree.columns, columnsOf(page, cells.front()));
            continue;
        }
        long long low = slot.low;
        for (const BtreeCell &cell : cells) {
            pending.push_back({SqliteFacility::readBe32(page + cell.start), low, cell.rowid});
            low = cell.rowid;
        }
        pending.push_back({SqliteFacility::readBe32(page + headerOffset(n) + RIGHT_CHILD), low, slot.high});
    }
}

void PageMap::settleContested(std::vector<Tree> &trees, std::vector<int> &owners, std::vector<Claim> &contested) const
{
    std::sort(contested.begin(), contested.end(),
              [](const Claim &a, const Claim &b) { return a.page != b.page ? a.page < b.page : a.tree < b.tree; });
    std::vector<BtreeCell> cells;
    for (size_t i = 0; i < contested.size();) {
        unsigned n = contested[i].page;
        // The first claim of the page is its owner so far.
        std::vector<int> claimers{owners[n]};
        for (; i < contested.size() && contested[i].page == n; ++i)
            claimers.push_back(contested[i].tree);
        std::sort(claimers.begin(), claimers.end());
        const char *page = pageAt(n);
        unsigned columns = 0;
        // A leaf of no cell, which several tables' roots may name, gives no columns.
        if (flagOf(page, n) == TABLE_LEAF && leafCells(page, n, usableSize_, cells) && !cells.empty())
            columns = columnsOf(page, cells.front());
        owners[n] = pickTree(trees, claimers, columns);
    }
}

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

int PageMap::fittingTree(std::vector<Tree> &trees, unsigned pageNumber, std::vector<BtreeCell> &cells) const
{
    const char *page = pageAt(pageNumber);
    cellsInPointerOrder(page, pageNumber, usableSize_, cells);
    long long low = HIGHEST_ROWID;
    long long high = LOWEST_ROWID;
    unsigned columns = 0;
    for (const BtreeCell &cell : cells) {
        low = std::min(low, cell.rowid);
        high = std::max(high, cell.rowid);
        columns = std::max(columns, columnsOf(page, cell));
    }
    std::vector<int> fitting;
    // From 1: the schema table's own rows are never carved.
    for (size_t i = 1; i < trees.size(); ++i) {
        const Tree &tree = trees[i];
        if (!tree.table || (tree.columns != 0 && columns != 0 && tree.columns != columns))
            continue;
        bool inRange = std::any_of(tree.open.begin(), tree.open.end(), [&](const std::pair<long long, long long> &range) {
            return cells.empty() || (low > range.first && high <= range.second);
        });
        if (inRange)
            fitting.push_back(static_cast<int>(i));
    }
    return fitting.empty() ? -1 : pickTree(trees, fitting, columns);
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
