#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/Incident.h"
#include "schema/Table.h"

#include <algorithm>
#include <cassert>
#include <iterator>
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
// table's whatever its cell pointers say. A page whose header was damaged
// is read as the pointer that names it shows it was: an interior page typed
// as a leaf by its cell count and child pointers, a leaf typed otherwise by
// its cell pointers.
//
// The keys of a pointer were the last rowids of the leaf before and of its
// own leaf when they were written, so the leaf a pointer named is the one
// whose first and last rowid lie closest to them (rangeGap). A page that two
// trees claim, or that falls into the open ranges of two, goes to one of
// them: a root the schema names to its table; else not to a tree whose
// pointer strayed from a leaf of its own that no tree reaches and that fits
// the range as closely (a leaf of the tree's columns and none of its
// rowids), so that the leaf finds the range open; nor, for a page on the
// freelist, to a tree that has such a leaf at all; of the rest, to those
// whose other leaves have the page's columns, and of those to the one
// whose keys fit the page's rowids closest. Where they fit alike, rowids
// tell nothing between tables carved alike (an app's tables of one shape
// all number their rows from 1): the page is no table's. Between others,
// it goes to the table whose other leaves' rowids the page's continue or
// interleave with (the nearest, and none holding one of the page's rowids,
// since a table never holds a rowid twice); only where the rowids decide
// nothing, to the first table in schema order that declares the page's
// columns. A tree that loses a page loses the pages it reached only
// through it, and the range it handed that page stays open.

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
    cellsInPointerOrder(page, pageNumber, usableSize_, header, cells);
    if (cells.size() != header.cells)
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
    // reading those two keeps the walk cheap on large tables.
    cells.clear();
    unsigned count = header.cells;
    unsigned pointers = headerOffset(pageNumber) + LEAF_HEADER;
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
    return inRowidRange(first, low, high) && first <= last && last <= high;
}

void PageMap::claimTrees(std::vector<Tree> &trees, std::vector<int> &owners, std::vector<int> &headless)
{
    Walk walk;
    walkTrees(trees, walk);
    // A freelist page that a tree claims is contested by the freelist.
    bool freedClaimed = false;
    for (unsigned n = 1; n <= pages_ && !freedClaimed; ++n)
        freedClaimed = walk.owners[n] != NO_OWNER && kinds_[n] == KIND_FREE;
    if (!walk.later.empty() || freedClaimed) {
        // Where trees meet, the ranges that their pointers handed the pages
        // they claim choose between them: a second walk reads those.
        walk.ranges.assign(walk.owners.size(), {LOWEST_ROWID, HIGHEST_ROWID});
        walkTrees(trees, walk);
        // The rowids of a page are read by the header the walk reads it by.
        repaired_ = walk.repaired;
        settleContested(trees, walk);
        // Each page is now some tree's at most: a walk that meets one
        // settled to another tree leaves its range open there.
        walkTrees(trees, walk);
    }
    owners.swap(walk.owners);
    headless.swap(walk.headless);
    repaired_.swap(walk.repaired);
}

void PageMap::walkTrees(std::vector<Tree> &trees, Walk &walk) const
{
    walk.owners.assign(static_cast<size_t>(pages_) + 1, NO_OWNER);
    walk.parents.assign(walk.owners.size(), 0);
    walk.visits.assign(walk.owners.size(), 0);
    walk.headless.assign(walk.owners.size(), NO_OWNER);
    walk.later.clear();
    walk.repaired.clear();
    for (size_t i = 0; i < trees.size(); ++i) {
        trees[i].open.clear();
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
    };
    const unsigned stamp = static_cast<unsigned>(index) + 1;
    std::vector<Slot> pending{{tree.root, LOWEST_ROWID, HIGHEST_ROWID, 0}};
    std::vector<BtreeCell> cells;
    auto taken = [&walk, index](unsigned n) {
        return !walk.winners.empty() && walk.winners[n] != NOT_CONTESTED && walk.winners[n] != index;
    };
    // Each page is entered once per tree and adds one slot per cell, so the
    // walk is bounded by the cells of the file.
    while (!pending.empty()) {
        Slot slot = pending.back();
        pending.pop_back();
        unsigned n = slot.page;
        if (n < 1 || n > pages_ || walk.visits[n] == stamp || taken(n)) {
            tree.open.push_back({slot.low, slot.high});
            continue;
        }
        BtreeHeader header;
        bool fits = claimable(tree, n, slot.low, slot.high, walk, header, cells);
        // The schema names the root: a root leaf whose pointers are broken
        // is still the table's, its rows read from its cell-content area.
        bool rootLeaf = n == tree.root && slot.low == LOWEST_ROWID && slot.high == HIGHEST_ROWID
            && header.flag == TABLE_LEAF;
        if (!fits && !rootLeaf) {
            tree.open.push_back({slot.low, slot.high});
            if (walk.headless[n] == NO_OWNER && !isBtreeFlag(header.flag))
                walk.headless[n] = index;
            continue;
        }
        walk.visits[n] = stamp;
        if (walk.owners[n] == NO_OWNER) {
            walk.owners[n] = index;
            walk.parents[n] = slot.parent;
            if (!walk.ranges.empty())
                walk.ranges[n] = {slot.low, slot.high};
        } else if (walk.owners[n] != index) {
            walk.later.push_back({n, index, slot.parent, slot.low, slot.high});
        }
        const char *page = pageAt(n);
        if (header.flag == TABLE_LEAF) {
            if (fits && !cells.empty())
                tree.columns = std::max(tree.columns, columnsOf(page, cells.front()));
            continue;
        }
        long long low = slot.low;
        for (const BtreeCell &cell : cells) {
            pending.push_back({SqliteFacility::readBe32(page + cell.start), low, cell.rowid, n});
            low = cell.rowid;
        }
        pending.push_back({SqliteFacility::readBe32(page + headerOffset(n) + RIGHT_CHILD), low, slot.high, n});
    }
}

bool PageMap::claimable(Tree &tree, unsigned pageNumber, long long low, long long high, Walk &walk,
                        BtreeHeader &header, std::vector<BtreeCell> &cells) const
{
    const char *page = pageAt(pageNumber);
    auto repaired = walk.repaired.find(pageNumber);
    header = repaired != walk.repaired.end() ? repaired->second : headerInBytes(page, pageNumber);
    if (fitsRange(page, pageNumber, header, low, high, cells))
        return true;
    // A leaf whose header holds is read by it: it is no leaf of the range.
    if (repaired != walk.repaired.end()
        || (header.flag == TABLE_LEAF && leafCells(page, pageNumber, usableSize_, header, cells)))
        return false;
    // A pointer of the tree names the page: where its header's bytes were
    // damaged, it still holds the tree's cells. An interior page typed as
    // a leaf keeps its cell count and child pointers; a leaf typed
    // otherwise, or whose header was overwritten, keeps its cell pointers.
    // (A leaf whose type holds but whose cell pointers do not is read from
    // its cell-content area.)
    BtreeHeader interior = header;
    interior.flag = TABLE_INTERIOR;
    BtreeHeader leaf;
    if (header.flag != TABLE_INTERIOR && header.cells > 0
        && fitsRange(page, pageNumber, interior, low, high, cells) && childrenAreTablePages(page, pageNumber, cells)) {
        header = interior;
    } else if (header.flag != TABLE_LEAF && leafHeaderFromPointers(tree, page, pageNumber, low, high, leaf)
               && fitsRange(page, pageNumber, leaf, low, high, cells)) {
        header = leaf;
    } else {
        header = headerInBytes(page, pageNumber);
        return false;
    }
    walk.repaired[pageNumber] = header;
    return true;
}

bool PageMap::childrenAreTablePages(const char *page, unsigned pageNumber, const std::vector<BtreeCell> &cells) const
{
    auto tablePage = [this](unsigned child) {
        if (child < 1 || child > pages_)
            return false;
        uint8_t flag = flagOf(pageAt(child), child);
        return flag == TABLE_LEAF || flag == TABLE_INTERIOR;
    };
    for (const BtreeCell &cell : cells) {
        if (!tablePage(SqliteFacility::readBe32(page + cell.start)))
            return false;
    }
    return tablePage(SqliteFacility::readBe32(page + headerOffset(pageNumber) + RIGHT_CHILD));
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
        const unsigned start = SqliteFacility::readBe16(page + at);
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

void PageMap::settleContested(std::vector<Tree> &trees, Walk &walk) const
{
    assert(walk.ranges.size() == walk.owners.size());
    std::vector<Claim> claims = walk.later;
    walk.winners.assign(walk.owners.size(), NOT_CONTESTED);
    auto contest = [&](unsigned n) {
        if (walk.winners[n] == NOT_CONTESTED)
            claims.push_back({n, walk.owners[n], walk.parents[n], walk.ranges[n].first, walk.ranges[n].second});
        walk.winners[n] = UNSETTLED;
    };
    for (const Claim &claim : walk.later)
        contest(claim.page);
    // The freelist contests the pages on it that a tree claims.
    for (unsigned n = 1; n <= pages_; ++n) {
        if (walk.owners[n] != NO_OWNER && kinds_[n] == KIND_FREE)
            contest(n);
    }
    std::sort(claims.begin(), claims.end(),
              [](const Claim &a, const Claim &b) { return a.page != b.page ? a.page < b.page : a.tree < b.tree; });
    readRuns(trees, walk.owners, walk.winners);
    readOrphans(walk.owners, walk.orphans);
    // A page is settled once the pages its claimers came from are; where
    // they wait on each other (pointers that make a loop), the waiting
    // claims count as standing.
    std::vector<Claim> claimers;
    for (bool forced = false;;) {
        bool settledAny = false;
        bool waitedAny = false;
        for (size_t i = 0; i < claims.size();) {
            const unsigned n = claims[i].page;
            bool waiting = false;
            claimers.clear();
            for (; i < claims.size() && claims[i].page == n; ++i) {
                int from = claims[i].parent == 0 ? NOT_CONTESTED : walk.winners[claims[i].parent];
                waiting = waiting || (from == UNSETTLED && !forced);
                if (from == NOT_CONTESTED || from == claims[i].tree || (from == UNSETTLED && forced))
                    claimers.push_back(claims[i]);
            }
            if (walk.winners[n] != UNSETTLED)
                continue;
            if (waiting) {
                waitedAny = true;
                continue;
            }
            walk.winners[n] = claimers.empty() ? NO_OWNER : chooseTree(trees, walk.orphans, claimers);
            settledAny = true;
        }
        if (!waitedAny)
            break;
        forced = !settledAny;
    }
}

int PageMap::chooseTree(std::vector<Tree> &trees, const std::vector<Orphan> &orphans, std::vector<Claim> &claims) const
{
    const unsigned pageNumber = claims.front().page;
    // Keeps the claims that pass, when any do.
    auto narrow = [&claims](auto passes) {
        std::vector<Claim> kept;
        std::copy_if(claims.begin(), claims.end(), std::back_inserter(kept), passes);
        if (!kept.empty())
            claims.swap(kept);
        return !kept.empty();
    };
    // A root the schema names is its table's; one that several tables'
    // rows name goes to one of them.
    narrow([&](const Claim &claim) { return trees[static_cast<size_t>(claim.tree)].root == pageNumber; });
    // A pointer strays from a leaf of its tree's that no tree reaches and
    // that fits the range it hands as closely as this page does, or at all
    // where the freelist holds this page.
    const bool freed = kinds_[pageNumber] == KIND_FREE;
    auto keeps = [&](const Claim &claim) {
        const unsigned long long orphan = orphanGap(trees[static_cast<size_t>(claim.tree)], claim, orphans);
        return orphan == NO_FIT || (!freed && orphan > rangeGap(pageNumber, claim.low, claim.high));
    };
    if (!narrow(keeps) && freed)
        return NO_OWNER;
    std::vector<BtreeCell> cells;
    const char *page = pageAt(pageNumber);
    const BtreeHeader header = headerOf(pageNumber);
    unsigned columns = 0;
    // A leaf of no cell, which several tables' roots may name, gives no columns.
    if (header.flag == TABLE_LEAF && leafCells(page, pageNumber, usableSize_, header, cells) && !cells.empty())
        columns = columnsOf(page, cells.front());
    // Rows of another shape than a tree's other leaves are not its rows.
    if (columns != 0)
        narrow([&](const Claim &claim) { return trees[static_cast<size_t>(claim.tree)].runColumns == columns; });
    std::vector<int> claimers;
    std::vector<unsigned long long> gaps;
    for (const Claim &claim : claims) {
        claimers.push_back(claim.tree);
        gaps.push_back(rangeGap(pageNumber, claim.low, claim.high));
    }
    if (keepClosest(claimers, gaps))
        return claimers.front();
    return carvedAlike(trees, claimers) ? NO_OWNER : chooseByRowids(trees, pageNumber, claimers, columns);
}

unsigned long long PageMap::rangeGap(unsigned pageNumber, long long low, long long high) const
{
    std::vector<long long> rowids;
    if (headerOf(pageNumber).flag != TABLE_LEAF)
        return 0;
    rowidsOf(pageNumber, rowids);
    if (rowids.empty())
        return 0;
    // Differences taken as unsigned: exact, since each is below 2^64.
    unsigned long long gap = 0;
    if (low != LOWEST_ROWID)
        gap += static_cast<unsigned long long>(rowids.front()) - static_cast<unsigned long long>(low) - 1;
    if (high != HIGHEST_ROWID)
        gap += static_cast<unsigned long long>(high) - static_cast<unsigned long long>(rowids.back());
    return std::min(gap, NO_FIT - 1);
}

bool PageMap::keepClosest(std::vector<int> &candidates, std::vector<unsigned long long> &gaps)
{
    const unsigned long long least = *std::min_element(gaps.begin(), gaps.end());
    for (size_t i = candidates.size(); i-- > 0;) {
        if (gaps[i] != least) {
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return candidates.size() == 1;
}

bool PageMap::carvedAlike(const std::vector<Tree> &trees, const std::vector<int> &candidates)
{
    return candidates.size() > 1 && std::all_of(candidates.begin(), candidates.end(), [&](int index) {
               return trees[static_cast<size_t>(index)].carved;
           });
}

int PageMap::chooseByRowids(std::vector<Tree> &trees, unsigned pageNumber, std::vector<int> &candidates,
                            unsigned pageColumns, bool copies) const
{
    std::vector<long long> rowids;
    rowidsOf(pageNumber, rowids);
    if (rowids.empty() || candidates.size() < 2)
        return pickTree(trees, candidates, pageColumns);
    std::vector<unsigned long long> distances;
    for (int index : candidates) {
        unsigned long long distance = distanceTo(trees[static_cast<size_t>(index)].runs, rowids);
        distances.push_back(copies && distance == OVERLAPS ? 0 : distance);
    }
    // A table never holds a rowid twice: those that hold one of the page's
    // are left out, unless all are.
    if (std::count(distances.begin(), distances.end(), OVERLAPS) < static_cast<std::ptrdiff_t>(candidates.size())) {
        for (size_t i = candidates.size(); i-- > 0;) {
            if (distances[i] == OVERLAPS) {
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
                distances.erase(distances.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    auto nearest = std::min_element(distances.begin(), distances.end());
    if (*nearest < NO_RUNS && std::count(distances.begin(), distances.end(), *nearest) == 1)
        return candidates[static_cast<size_t>(nearest - distances.begin())];
    return pickTree(trees, candidates, pageColumns);
}

unsigned long long PageMap::orphanGap(const Tree &tree, const Claim &claim, const std::vector<Orphan> &orphans) const
{
    auto orphan = std::partition_point(orphans.begin(), orphans.end(),
                                       [&claim](const Orphan &leaf) { return !aboveLow(leaf.first, claim.low); });
    std::vector<long long> rowids;
    unsigned long long least = NO_FIT;
    for (; orphan != orphans.end() && orphan->first <= claim.high; ++orphan) {
        if (orphan->last > claim.high || (tree.columns != 0 && orphan->columns != 0 && tree.columns != orphan->columns))
            continue;
        rowidsOf(orphan->page, rowids);
        if (distanceTo(tree.runs, rowids) != OVERLAPS)
            least = std::min(least, rangeGap(orphan->page, claim.low, claim.high));
    }
    return least;
}

void PageMap::readOrphans(const std::vector<int> &owners, std::vector<Orphan> &orphans) const
{
    orphans.clear();
    std::vector<BtreeCell> cells;
    for (unsigned n = 1; n <= pages_; ++n) {
        const char *page = pageAt(n);
        if (owners[n] != NO_OWNER || kinds_[n] == KIND_FREE)
            continue;
        const BtreeHeader header = headerOf(page, n);
        if (header.flag != TABLE_LEAF || !leafFitsRange(page, n, header, LOWEST_ROWID, HIGHEST_ROWID, cells)
            || cells.empty())
            continue;
        orphans.push_back({cells.front().rowid, cells.back().rowid, n, columnsOf(page, cells.front())});
    }
    std::sort(orphans.begin(), orphans.end(), [](const Orphan &a, const Orphan &b) { return a.first < b.first; });
}

void PageMap::readRuns(std::vector<Tree> &trees, const std::vector<int> &owners, const std::vector<int> &winners) const
{
    for (Tree &tree : trees) {
        tree.runs.clear();
        tree.runColumns = 0;
    }
    std::vector<BtreeCell> cells;
    for (unsigned n = 1; n <= pages_; ++n) {
        if (owners[n] == NO_OWNER || (!winners.empty() && winners[n] != NOT_CONTESTED))
            continue;
        const char *page = pageAt(n);
        const BtreeHeader header = headerOf(page, n);
        if (header.flag != TABLE_LEAF || !leafFitsRange(page, n, header, LOWEST_ROWID, HIGHEST_ROWID, cells)
            || cells.empty())
            continue;
        Tree &tree = trees[static_cast<size_t>(owners[n])];
        tree.runs.push_back({cells.front().rowid, cells.back().rowid, 0, n});
        tree.runColumns = std::max(tree.runColumns, columnsOf(page, cells.front()));
    }
    for (Tree &tree : trees) {
        std::sort(tree.runs.begin(), tree.runs.end(), [](const Run &a, const Run &b) { return a.first < b.first; });
        long long reach = LOWEST_ROWID;
        for (Run &run : tree.runs)
            run.reach = reach = std::max(reach, run.last);
    }
}

unsigned long long PageMap::distanceTo(const std::vector<Run> &runs, const std::vector<long long> &rowids) const
{
    const long long low = rowids.front();
    const long long high = rowids.back();
    auto above = std::upper_bound(runs.begin(), runs.end(), high,
                                  [](long long rowid, const Run &run) { return rowid < run.first; });
    // The runs that begin at or below the page's last rowid and reach its
    // first meet its rowids: they interleave, or hold one of them.
    bool interleaves = false;
    std::vector<long long> theirs;
    for (auto run = above; run != runs.begin() && (run - 1)->reach >= low;) {
        --run;
        if (run->last < low)
            continue;
        rowidsOf(run->page, theirs);
        std::vector<long long> shared;
        std::set_intersection(rowids.begin(), rowids.end(), theirs.begin(), theirs.end(), std::back_inserter(shared));
        if (!shared.empty())
            return OVERLAPS;
        interleaves = true;
    }
    if (interleaves)
        return 0;
    // Differences taken as unsigned: exact, since each is below 2^64.
    unsigned long long distance = NO_RUNS;
    if (above != runs.begin())
        distance = std::min(distance, static_cast<unsigned long long>(low) - static_cast<unsigned long long>((above - 1)->reach));
    if (above != runs.end())
        distance = std::min(distance, static_cast<unsigned long long>(above->first) - static_cast<unsigned long long>(high));
    return std::min(distance, NO_RUNS - 1);
}

void PageMap::rowidsOf(unsigned pageNumber, std::vector<long long> &rowids) const
{
    std::vector<BtreeCell> cells;
    const char *page = pageAt(pageNumber);
    cellsInPointerOrder(page, pageNumber, usableSize_, headerOf(page, pageNumber), cells);
    rowids.clear();
    for (const BtreeCell &cell : cells)
        rowids.push_back(cell.rowid);
    std::sort(rowids.begin(), rowids.end());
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
