#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>
#include <unordered_set>

// Which pages each table's b-tree reaches. Each table's b-tree is walked
// from its root, and each child pointer hands its page the rowid range that
// the keys on either side of it bound:
//
//    left child of key K[i]:   rowids in (K[i-1], K[i]]
//    right child:              rowids in (K[last], parent's high]
//
// A page is claimed for the tree only when its own keys or rowids lie in the
// range it is handed; a range whose pointer reaches no fitting page stays
// open, for a leaf that no tree reaches to fall into. A root leaf is its
// table's whatever its cell pointers say. A page whose header was damaged
// is read as the pointer that names it shows it was: an interior page typed
// as a leaf by its cell count and child pointers, a leaf typed otherwise by
// its cell pointers.

namespace quelt {
namespace sqlite {

using namespace btree;

bool PageMap::fitsRange(const char *page, unsigned pageNumber, const BtreeHeader &header, long long low,
                        long long high, std::vector<BtreeCell> &cells) const
{
    if (header.flag == TABLE_LEAF)
        return leafFitsRange(page, pageNumber, header, low, high, cells);
    if (header.flag != TABLE_INTERIOR)
        return false;
    // A count of cells none of which its pointers name is no interior page's.
    PointerTally tally;
    walkCells(page, pageNumber, header, cells, &tally);
    if (cells.size() - tally.pastCount + tally.noCell != header.cells || (header.cells > 0 && cells.empty())
        || !mostChildrenAreTablePages(page, pageNumber, cells))
        return false;
    long long last = low;
    for (const BtreeCell &cell : cells) {
        // Keys ascend strictly within (low, high].
        if (!inRowidRange(cell.rowid, last, high))
            return false;
        last = cell.rowid;
    }
    return true;
}

bool PageMap::leafFitsRange(const char *page, unsigned pageNumber, const BtreeHeader &header, long long low,
                            long long high, std::vector<BtreeCell> &cells) const
{
    // The first and the last cell in key order bound the leaf's rowids:
    // reading those two keeps the walk cheap on large tables, unless a
    // pointer at either end names no cell or the count lost cells.
    cells.clear();
    const unsigned count = walkCountedPointers(page, pageNumber, header);
    const unsigned pointers = headerOffset(pageNumber) + LEAF_HEADER;
    const unsigned pointersEnd = pointers + CELL_POINTER_BYTES * count;
    if (count < header.cells)
        return false;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    auto cellAt = [&](unsigned slot, BtreeCell &cell) {
        const unsigned start = cellPointerAt(page, slot, usableSize_);
        return start >= pointersEnd && start < usableSize_ && readCell(bytes, TABLE_LEAF, start, usableSize_, cell);
    };
    BtreeCell first, last, pastCount;
    const bool quick = count > 0 && cellAt(pointers, first) && cellAt(pointersEnd - CELL_POINTER_BYTES, last)
        && (pointersEnd + CELL_POINTER_BYTES > usableSize_ || !cellAt(pointersEnd, pastCount)
            || pastCount.rowid <= last.rowid);
    if (quick) {
        cells = {first, last};
    } else {
        // Where its ends do not tell, every cell does: an interior page
        // typed as a leaf reads as cells of no order.
        PointerTally tally;
        walkCells(page, pageNumber, header, cells, &tally);
        if (cells.size() - tally.pastCount + tally.noCell != header.cells || (header.cells > 0 && cells.empty()))
            return false;
        for (size_t i = 1; i < cells.size(); ++i) {
            if (cells[i - 1].rowid >= cells[i].rowid)
                return false;
        }
        if (cells.empty())
            return true;
        cells = {cells.front(), cells.back()};
    }
    return inRowidRange(cells.front().rowid, low, high) && cells.front().rowid <= cells.back().rowid
        && cells.back().rowid <= high;
}

void PageMap::claimTrees(std::vector<Tree> &trees, std::vector<int> &owners, std::vector<int> &headless,
                         std::vector<Claim> &doubted, std::vector<std::pair<long long, long long>> &ranges)
{
    Walk walk;
    walkTrees(trees, walk);
    if (findTops(trees, walk))
        walkTrees(trees, walk);
    // A freelist page that a tree claims is contested by the freelist.
    bool freedClaimed = false;
    for (unsigned n = 1; n <= pages_ && !freedClaimed; ++n)
        freedClaimed = walk.owners[n] != NO_OWNER && kinds_[n] == KIND_FREE;
    if (!walk.later.empty() || freedClaimed) {
        // Where trees meet, the ranges that their pointers handed the pages
        // they claim choose between them.
        walkTrees(trees, walk);
        // The rowids of a page are read by the header the walk reads it by.
        repaired_ = walk.repaired;
        settleContested(trees, walk);
        // Each page is now some tree's at most: a walk that meets one
        // settled to another tree leaves its range open there.
        walkTrees(trees, walk);
    }
    owners.swap(walk.owners);
    ranges.swap(walk.ranges);
    headless.swap(walk.headless);
    doubted.swap(walk.doubted);
    repaired_.swap(walk.repaired);
}

bool PageMap::findTops(std::vector<Tree> &trees, const Walk &walk) const
{
    // The table pages that no tree reaches and that hold as they are: the
    // interior ones by each page they name, and those none of them names.
    std::unordered_map<unsigned, std::vector<unsigned>> above;
    std::vector<unsigned> unreached;
    std::vector<BtreeCell> cells;
    for (unsigned n = 2; n <= pages_; ++n) {
        // Most files' trees reach every page: no header is read for those.
        if (walk.owners[n] != NO_OWNER || kinds_[n] == KIND_FREE)
            continue;
        const BtreeHeader header = headerOf(n);
        if (header.flag != TABLE_LEAF && header.flag != TABLE_INTERIOR)
            continue;
        const char *page = pageAt(n);
        if (header.flag == TABLE_LEAF && walkLeafCells(page, n, header, cells) && !cells.empty())
            unreached.push_back(n);
        if (header.flag != TABLE_INTERIOR)
            continue;
        walkCells(page, n, header, cells);
        if (cells.empty() || !childrenAreTablePages(page, n, cells))
            continue;
        unreached.push_back(n);
        for (unsigned child : childrenOf(page, n, cells))
            above[child].push_back(n);
    }
    if (unreached.empty())
        return false;
    std::unordered_set<unsigned> roots;
    for (const Tree &tree : trees)
        roots.insert(tree.root);
    bool found = false;
    for (size_t i = 1; i < trees.size(); ++i) {
        Tree &tree = trees[i];
        const unsigned top = tree.table ? topAbove(tree.root, above) : tree.root;
        const unsigned columns = firstLeafColumns(tree.root);
        if (top != tree.root && roots.count(top) == 0 && columns != 0 && firstLeafColumns(top) == columns) {
            tree.top = top;
            found = true;
        }
    }
    std::vector<unsigned> tops;
    std::copy_if(unreached.begin(), unreached.end(), std::back_inserter(tops),
                 [&](unsigned n) { return above.count(n) == 0; });
    const bool rootless = giveRootlessTops(trees, tops);
    return giveContestedRootTops(trees, walk, tops) || rootless || found;
}

unsigned PageMap::topAbove(unsigned root, const std::unordered_map<unsigned, std::vector<unsigned>> &above)
{
    // Up while one page names it; pointers that run in a circle give none.
    unsigned top = root;
    size_t levels = 1;
    for (auto parents = above.find(top); parents != above.end() && parents->second.size() == 1;
         parents = above.find(top)) {
        top = parents->second.front();
        if (++levels > CURSOR_DEPTH || top == root)
            return root;
    }
    return top;
}

bool PageMap::giveRootlessTops(std::vector<Tree> &trees, const std::vector<unsigned> &tops) const
{
    // A table whose root names no table page of its own, or a freed leaf,
    // and the one top of a tree nothing reaches whose rows have the columns
    // it declares, where no other such table declares as many. A freed leaf is no root of
    // a tree of several levels: a damaged freelist entry lists a live root as
    // freed as readily as the schema names a freed leaf, and leaves no longer
    // listed are no tops of such trees.
    auto rootless = [this](Tree &tree, bool &freedLeaf) {
        if (!tree.table || tree.top != 0)
            return false;
        // The schema's own root is no other table's; 0 is no page.
        const uint8_t flag = tree.root > SCHEMA_ROOT && tree.root <= pages_ ? headerOf(tree.root).flag : 0;
        freedLeaf = flag == TABLE_LEAF && kinds_[tree.root] == KIND_FREE;
        return (freedLeaf || (flag != TABLE_LEAF && flag != TABLE_INTERIOR)) && declaredColumns(tree) != 0;
    };
    struct Rootless {
        std::vector<size_t> trees;
        bool freedLeaves = true; // every one's root a freed leaf
    };
    std::map<unsigned, Rootless> byColumns;
    for (size_t i = 1; i < trees.size(); ++i) {
        bool freedLeaf = false;
        if (!rootless(trees[i], freedLeaf))
            continue;
        Rootless &alike = byColumns[declaredColumns(trees[i])];
        alike.trees.push_back(i);
        alike.freedLeaves = alike.freedLeaves && freedLeaf;
    }
    if (byColumns.empty())
        return false;
    std::vector<unsigned> topColumns;
    for (unsigned n : tops)
        topColumns.push_back(firstLeafColumns(n));
    bool found = false;
    for (const auto &columns : byColumns) {
        std::vector<unsigned> fitting;
        for (size_t i = 0; i < tops.size(); ++i) {
            if (topColumns[i] == columns.first
                && (!columns.second.freedLeaves || headerOf(tops[i]).flag == TABLE_INTERIOR))
                fitting.push_back(tops[i]);
        }
        if (columns.second.trees.size() == 1 && fitting.size() == 1) {
            trees[columns.second.trees.front()].top = fitting.front();
            found = true;
        }
    }
    return found;
}

void PageMap::walkTrees(std::vector<Tree> &trees, Walk &walk) const
{
    walk.owners.assign(static_cast<size_t>(pages_) + 1, NO_OWNER);
    walk.ranges.assign(walk.owners.size(), {LOWEST_ROWID, HIGHEST_ROWID});
    walk.parents.assign(walk.owners.size(), 0);
    walk.visits.assign(walk.owners.size(), 0);
    walk.headless.assign(walk.owners.size(), NO_OWNER);
    walk.later.clear();
    walk.repaired.clear();
    for (size_t i = 0; i < trees.size(); ++i) {
        trees[i].open.clear();
        trees[i].leafDepth = Tree::NO_DEPTH;
        trees[i].columns = 0;
        if (trees[i].table)
            claimTree(static_cast<int>(i), trees[i], walk);
    }
}

void PageMap::claimTree(int index, Tree &tree, Walk &walk) const
{
    struct Slot {
        unsigned page;
        long long low;
        long long high;
        unsigned parent;
        unsigned depth;
        // Whether a child of its parent is an interior page: the leaves of a
        // b-tree lie at one depth, and its pointer that names a leaf there
        // strayed.
        bool interiorSiblings;
    };
    const unsigned stamp = static_cast<unsigned>(index) + 1;
    const unsigned start = tree.top != 0 ? tree.top : tree.root;
    // Another table that names the schema's root has no tree of its own there.
    if (index != SCHEMA_TREE && start == SCHEMA_ROOT) {
        tree.open.push_back({LOWEST_ROWID, HIGHEST_ROWID, 0});
        return;
    }
    std::vector<Slot> pending{{start, LOWEST_ROWID, HIGHEST_ROWID, 0, 0, false}};
    // The pointers whose pages hold as they are but do not fit their range,
    // in the order met: taken once every page that fits its range is.
    std::vector<Slot> unfitting;
    size_t nextUnfitting = 0;
    std::vector<BtreeCell> cells;
    auto taken = [&walk, index](unsigned n) {
        return !walk.winners.empty() && walk.winners[n] != NOT_CONTESTED && walk.winners[n] != index;
    };
    // Each page is entered once per tree and adds one slot per cell, so the
    // walk is bounded by the cells of the file.
    while (!pending.empty() || nextUnfitting < unfitting.size()) {
        const bool inRange = !pending.empty();
        Slot slot = inRange ? pending.back() : unfitting[nextUnfitting++];
        if (inRange)
            pending.pop_back();
        unsigned n = slot.page;
        if (n < 1 || n > pages_ || walk.visits[n] == stamp || taken(n)) {
            tree.open.push_back({slot.low, slot.high, slot.depth});
            continue;
        }
        BtreeHeader header = headerInBytes(pageAt(n), n);
        bool fits = !inRange || claimable(tree, n, slot.low, slot.high, walk, header, cells);
        if (slot.interiorSiblings && header.flag == TABLE_LEAF) {
            tree.open.push_back({slot.low, slot.high, slot.depth});
            continue;
        }
        // The schema names the root: a root leaf whose pointers are broken
        // is still the table's, its rows read from its cell-content area.
        bool rootLeaf = n == tree.root && slot.low == LOWEST_ROWID && slot.high == HIGHEST_ROWID
            && header.flag == TABLE_LEAF;
        if (!fits && !rootLeaf) {
            if (holdsAsItIs(tree, n, header, cells)) {
                unfitting.push_back(slot);
                continue;
            }
            tree.open.push_back({slot.low, slot.high, slot.depth});
            if (walk.headless[n] == NO_OWNER && !isBtreeFlag(header.flag))
                walk.headless[n] = index;
            continue;
        }
        if (!inRange)
            holdsAsItIs(tree, n, header, cells);
        walk.visits[n] = stamp;
        if (walk.owners[n] == NO_OWNER) {
            walk.owners[n] = index;
            walk.parents[n] = slot.parent;
            walk.ranges[n] = {slot.low, slot.high};
        } else if (walk.owners[n] != index) {
            walk.later.push_back({n, index, slot.parent, slot.low, slot.high});
        }
        const char *page = pageAt(n);
        if (header.flag == TABLE_LEAF) {
            if (fits && inRange && !cells.empty())
                tree.columns = std::max(tree.columns, columnsOf(page, cells.front()));
            if (fits && inRange && tree.leafDepth == Tree::NO_DEPTH)
                tree.leafDepth = slot.depth;
            continue;
        }
        // The range of a page that does not fit its own ends where its keys do.
        long long low = inRange || cells.empty() || cells.front().rowid > slot.low ? slot.low : LOWEST_ROWID;
        const long long high = inRange || cells.empty() || cells.back().rowid < slot.high ? slot.high : HIGHEST_ROWID;
        // A cell pointer that names no cell lost a child: the range of the
        // next child it names is open to the pages of that one too.
        PointerTally tally;
        walkCells(page, n, header, cells, &tally);
        auto lostAt = [&](size_t child, long long childHigh) {
            const auto lost = std::count(tally.lostBefore.begin(), tally.lostBefore.end(), child);
            if (lost > 0)
                tree.open.push_back({low, childHigh, slot.depth + 1, static_cast<unsigned>(lost)});
        };
        const std::vector<unsigned> children = childrenOf(page, n, cells);
        const unsigned rightChild = children.back();
        const bool interiorChild
            = std::any_of(children.begin(), children.end(), [this](unsigned child) { return isInteriorPage(child); });
        for (size_t i = 0; i < cells.size(); ++i) {
            lostAt(i, cells[i].rowid);
            pending.push_back({children[i], low, cells[i].rowid, n, slot.depth + 1, interiorChild});
            low = cells[i].rowid;
        }
        lostAt(cells.size(), high);
        pending.push_back({rightChild, low, high, n, slot.depth + 1, interiorChild});
    }
}

bool PageMap::holdsAsItIs(Tree &tree, unsigned pageNumber, const BtreeHeader &header,
                          std::vector<BtreeCell> &cells) const
{
    if (kinds_[pageNumber] == KIND_FREE || (header.flag != TABLE_LEAF && header.flag != TABLE_INTERIOR))
        return false;
    const char *page = pageAt(pageNumber);
    PointerTally tally;
    walkCells(page, pageNumber, header, cells, &tally);
    if (cells.empty() || cells.size() - tally.pastCount + tally.noCell != header.cells)
        return false;
    if (header.flag == TABLE_INTERIOR)
        return childrenAreTablePages(page, pageNumber, cells);
    // One damaged cell may read in any shape; a leaf of several cells holds
    // one of the tree's columns at least.
    const unsigned columns = tree.columns != 0 ? tree.columns : declaredColumns(tree);
    return columns == 0 || cells.size() == 1 || std::any_of(cells.begin(), cells.end(), [&](const BtreeCell &cell) {
               return columnsOf(page, cell) == columns;
           });
}

bool PageMap::claimable(Tree &tree, unsigned pageNumber, long long low, long long high, Walk &walk,
                        BtreeHeader &header, std::vector<BtreeCell> &cells) const
{
    const char *page = pageAt(pageNumber);
    auto repaired = walk.repaired.find(pageNumber);
    header = repaired != walk.repaired.end() ? repaired->second : headerInBytes(page, pageNumber);
    // An interior page typed as a leaf reads its right child as the first
    // two cell pointers, which name no cell, and its cells as leaf cells of
    // no record: where the page reads as an interior page of the range whose
    // children are all table pages, it is one, though so few cells may hold
    // as a leaf's.
    const bool plain = repaired == walk.repaired.end() && plainLeaf(pageNumber);
    if (repaired == walk.repaired.end() && header.flag == TABLE_LEAF && !plain
        && pointersNameNoCell(page, pageNumber, header) && readsAsInterior(page, pageNumber, header, low, high, cells)) {
        header.flag = TABLE_INTERIOR;
        walk.repaired[pageNumber] = header;
        return true;
    }
    // A leaf whose cells do not hold may be an interior page typed as one.
    const bool leafHolds = header.flag == TABLE_LEAF && (plain || walkLeafHolds(page, pageNumber, header));
    if (fitsRange(page, pageNumber, header, low, high, cells))
        return true;
    // A leaf whose header holds is read by it: it is no leaf of the range.
    if (repaired != walk.repaired.end() || leafHolds)
        return false;
    // A pointer of the tree names the page: where its header's bytes were
    // damaged, it still holds the tree's cells. An interior page typed as
    // a leaf keeps its cell count and child pointers; a leaf typed
    // otherwise, or whose header was overwritten, keeps its cell pointers.
    // (A leaf whose type holds but whose cell pointers do not is read from
    // its cell-content area.)
    BtreeHeader leaf;
    if (readsAsInterior(page, pageNumber, header, low, high, cells)) {
        header.flag = TABLE_INTERIOR;
    } else if ((header.flag != TABLE_LEAF || walkCountedPointers(page, pageNumber, header) < header.cells)
               && leafHeaderFromPointers(tree, page, pageNumber, low, high, leaf)
               && fitsRange(page, pageNumber, leaf, low, high, cells)) {
        header = leaf;
    } else {
        header = headerInBytes(page, pageNumber);
        return false;
    }
    walk.repaired[pageNumber] = header;
    return true;
}

bool PageMap::pointersNameNoCell(const char *page, unsigned pageNumber, const BtreeHeader &header) const
{
    return walkTiling(page, pageNumber, header).tally.noCell > 0;
}

bool PageMap::readsAsInterior(const char *page, unsigned pageNumber, const BtreeHeader &header, long long low,
                              long long high, std::vector<BtreeCell> &cells) const
{
    BtreeHeader interior = header;
    interior.flag = TABLE_INTERIOR;
    return header.flag != TABLE_INTERIOR && header.cells > 0 && fitsRange(page, pageNumber, interior, low, high, cells)
        && childrenAreTablePages(page, pageNumber, cells);
}

bool PageMap::mostChildrenAreTablePages(const char *page, unsigned pageNumber,
                                        const std::vector<BtreeCell> &cells) const
{
    const std::vector<unsigned> children = childrenOf(page, pageNumber, cells);
    const auto tablePages = std::count_if(children.begin(), children.end(), [this](unsigned child) { return isTablePage(child); });
    return 2 * static_cast<size_t>(tablePages) >= children.size();
}

bool PageMap::isInteriorPage(unsigned pageNumber) const
{
    return pageNumber >= 1 && pageNumber <= pages_ && headerOf(pageNumber).flag == TABLE_INTERIOR;
}

bool PageMap::isTablePage(unsigned pageNumber) const
{
    if (pageNumber < 1 || pageNumber > pages_)
        return false;
    const uint8_t flag = flagOf(pageAt(pageNumber), pageNumber);
    return flag == TABLE_LEAF || flag == TABLE_INTERIOR;
}

std::vector<unsigned> PageMap::childrenOf(const char *page, unsigned pageNumber,
                                          const std::vector<BtreeCell> &cells) const
{
    std::vector<unsigned> children;
    children.reserve(cells.size() + 1);
    for (const BtreeCell &cell : cells)
        children.push_back(SqliteFacility::readBe32(page + cell.start));
    children.push_back(SqliteFacility::readBe32(page + headerOffset(pageNumber) + RIGHT_CHILD));
    return children;
}

bool PageMap::childrenAreTablePages(const char *page, unsigned pageNumber, const std::vector<BtreeCell> &cells) const
{
    const std::vector<unsigned> children = childrenOf(page, pageNumber, cells);
    return std::all_of(children.begin(), children.end(), [this](unsigned child) { return isTablePage(child); });
}

bool PageMap::leafHeaderFromPointers(Tree &tree, const char *page, unsigned pageNumber, long long low,
                                     long long high, BtreeHeader &header) const
{
    const BtreeHeader own = headerInBytes(page, pageNumber);
    const unsigned pointers = headerOffset(pageNumber) + LEAF_HEADER;
    const unsigned columns = declaredColumns(tree);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    header = BtreeHeader();
    header.flag = TABLE_LEAF;
    // The least start of the first i + 1 cells, by i.
    std::vector<unsigned> lowestStart;
    // The bytes the cells read so far take: no two cells share one.
    std::vector<bool> taken(usableSize_, false);
    long long lastRowid = LOWEST_ROWID;
    for (unsigned i = 0;; ++i) {
        const unsigned at = pointers + CELL_POINTER_BYTES * i;
        if (at + CELL_POINTER_BYTES > usableSize_)
            break;
        const unsigned start = cellPointerAt(page, at, usableSize_);
        BtreeCell cell;
        if (start < at + CELL_POINTER_BYTES || start >= usableSize_
            || !readCell(bytes, TABLE_LEAF, start, usableSize_, cell) || (i > 0 && cell.rowid <= lastRowid)
            || cell.recordOffset == 0 || !inRowidRange(cell.rowid, low, high))
            break;
        const unsigned cellColumns = columnsOf(page, cell);
        if (cellColumns == 0 || (columns != 0 && cellColumns > columns)
            || std::find(taken.begin() + cell.start, taken.begin() + cell.end, true) != taken.begin() + cell.end)
            break;
        std::fill(taken.begin() + cell.start, taken.begin() + cell.end, true);
        lastRowid = cell.rowid;
        lowestStart.push_back(lowestStart.empty() ? start : std::min(lowestStart.back(), start));
    }
    // A page of another b-tree type whose own count names more cells than
    // read as the tree's is that page: an index leaf's first cell may read
    // as a table leaf's, its next ones do not.
    if (isBtreeFlag(own.flag) && own.cells > lowestStart.size())
        return false;
    // The cell pointers end before the first cell.
    header.cells = static_cast<unsigned>(lowestStart.size());
    const bool ownCount = own.cells > 0 && own.cells <= header.cells;
    if (ownCount)
        header.cells = own.cells;
    while (header.cells > 0 && pointers + CELL_POINTER_BYTES * header.cells > lowestStart[header.cells - 1])
        --header.cells;
    if (header.cells == 0)
        return false;
    header.contentStart = lowestStart[header.cells - 1];
    if (ownCount && own.cells == header.cells) {
        header.firstFreeblock = own.firstFreeblock;
        if (own.contentStart >= pointers + CELL_POINTER_BYTES * header.cells && own.contentStart <= header.contentStart)
            header.contentStart = own.contentStart;
    }
    return true;
}

} // namespace sqlite
} // namespace quelt
