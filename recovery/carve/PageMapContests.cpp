#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cassert>
#include <iterator>

// Who gets a page that several trees claim. The keys of a pointer were the
// last rowids of the leaf before and of its own leaf when they were written,
// so the leaf a pointer named is the one whose first and last rowid lie
// closest to them (rangeGap). A page that two trees claim, or that falls
// into the open ranges of two, goes to one of them: a root the schema names
// to its table (an interior one though the freelist lists it, where it
// lists none of its children); else not to a tree whose pointer strayed from a leaf of its
// own that no tree reaches and that fits the range as closely (a leaf of the
// tree's columns and none of its rowids), so that the leaf finds the range
// open; nor to either where a root's table and another tree's pointer may
// each have strayed there and sqlite_sequence does not tell which did (the
// root in doubt). Where every claim may have so strayed and the freelist lists the
// page, or the claimers are tables carved alike, the page is in doubt: no
// table's, nor does the range take that leaf (unless, for a page on the
// freelist, the leaf fits closer: then the leaf takes it; among tables
// carved alike, a freed page whose rows fit the range is in doubt wherever
// such a leaf fits it at all). Of the rest, to
// those whose other leaves have the page's columns, and
// of those to the one whose keys fit the page's rowids closest. Where they
// fit alike, rowids tell nothing between tables carved alike (an app's
// tables of one shape all number their rows from 1): the page is no table's.
// Between others, it goes to the table whose other leaves' rowids the page's
// continue or interleave with (the nearest, and none holding one of the
// page's rowids, since a table never holds a rowid twice); only where the
// rowids decide nothing, to the first table in schema order that declares
// the page's columns. A tree that loses a page loses the pages it reached
// only through it, and the range it handed that page stays open.

namespace quelt {
namespace sqlite {

using namespace btree;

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
            if (walk.winners[n] == IN_DOUBT)
                walk.doubted.insert(walk.doubted.end(), claimers.begin(), claimers.end());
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
    std::vector<BtreeCell> cells;
    const char *page = pageAt(pageNumber);
    const BtreeHeader header = headerOf(pageNumber);
    unsigned columns = 0;
    // A leaf of no cell, which several tables' roots may name, gives no columns.
    if (header.flag == TABLE_LEAF && walkLeafCells(page, pageNumber, header, cells) && !cells.empty())
        columns = columnsOf(page, cells.front());
    // A pointer strays from a leaf of its tree's that no tree reaches and
    // that fits the range it hands as closely as this page does, or at all
    // where the page holds no row (no tree keeps an empty leaf below its
    // root).
    const bool freed = kinds_[pageNumber] == KIND_FREE;
    std::vector<long long> rowids;
    rowidsOf(pageNumber, rowids);
    auto orphanGapOf = [&](const Claim &claim) {
        return orphanGap(trees[static_cast<size_t>(claim.tree)], claim, orphans);
    };
    auto keeps = [&](const Claim &claim) {
        const unsigned long long orphan = orphanGapOf(claim);
        return orphan == NO_FIT || (!rowids.empty() && orphan > rangeGap(pageNumber, claim.low, claim.high));
    };
    // A root in doubt is no claimer's where each pointer claiming it may
    // have strayed from the leaf nothing reaches.
    const bool rootInDoubt = std::any_of(claims.begin(), claims.end(), [&](const Claim &claim) {
        const Tree &tree = trees[static_cast<size_t>(claim.tree)];
        return tree.rootInDoubt && tree.root == pageNumber;
    });
    if (rootInDoubt
        && std::all_of(claims.begin(), claims.end(), [&](const Claim &claim) { return claim.parent == 0 || !keeps(claim); }))
        return IN_DOUBT;
    // A root the schema names is its table's, but for a page of rows of more
    // columns than the table declares, or of fewer where another claimer's
    // rows, or the declaration of another table naming it its root, have as
    // many, or for a page that another tree's pointer names
    // fitting its range where no leaf nothing claims fits it, while leaves
    // of the root's columns lie unclaimed (its damaged root names another
    // table's page); one that several tables' rows name goes to one of them.
    const unsigned rootColumns = columns != 0 ? columns : firstLeafColumns(pageNumber);
    const bool othersColumns = std::any_of(claims.begin(), claims.end(), [&](const Claim &claim) {
        Tree &tree = trees[static_cast<size_t>(claim.tree)];
        return tree.root != pageNumber ? tree.runColumns == rootColumns
                                       : rootColumns != 0 && tree.table && declaredColumns(tree) == rootColumns;
    });
    const bool pointerFits = std::any_of(claims.begin(), claims.end(), [&](const Claim &claim) {
        return claim.parent != 0 && trees[static_cast<size_t>(claim.tree)].root != pageNumber
            && rangeGap(pageNumber, claim.low, claim.high) != NO_FIT && orphanGapOf(claim) == NO_FIT;
    });
    const bool rootTaken = narrow([&](const Claim &claim) {
        Tree &tree = trees[static_cast<size_t>(claim.tree)];
        if (tree.root != pageNumber)
            return false;
        const unsigned declared = rootColumns != 0 && tree.table ? declaredColumns(tree) : 0;
        auto unclaimedLeafOf = [declared](const Orphan &leaf) { return leaf.columns == declared; };
        if (pointerFits && declared != 0 && std::any_of(orphans.begin(), orphans.end(), unclaimedLeafOf))
            return false;
        return declared == 0 || rootColumns == declared || (rootColumns < declared && !othersColumns);
    });
    // An interior root the schema names is its table's though the freelist
    // lists it, where it lists none of its children: a freed interior page
    // is freed with them, so one damaged entry named it.
    if (rootTaken && freed && claims.size() == 1 && header.flag == TABLE_INTERIOR && !childListedFree(pageNumber))
        return claims.front().tree;
    // A freed page that only roots name, none of whose tables its rows fit,
    // stays the freelist's.
    if (!rootTaken && freed && std::all_of(claims.begin(), claims.end(), [&](const Claim &claim) {
            return trees[static_cast<size_t>(claim.tree)].root == pageNumber;
        }))
        return NO_OWNER;
    // A freed page whose rows its claimers' own leaves hold too is a stale
    // copy of them: a leaf freed when its rows moved to a neighbour, that an
    // interior page torn back to an earlier version still names.
    if (freed && !rowids.empty() && std::all_of(claims.begin(), claims.end(), [&](const Claim &claim) {
            return distanceTo(trees[static_cast<size_t>(claim.tree)].runs, rowids) == OVERLAPS;
        }))
        return NO_OWNER;
    std::vector<int> claimers;
    for (const Claim &claim : claims)
        claimers.push_back(claim.tree);
    // Where the names of this page (the freelist's, or the pointers of
    // tables carved alike) may each have strayed from a leaf that nothing
    // names and that fits as closely, one damaged name may have made any.
    // Among tables carved alike, whose rowids tell nothing between them, a
    // freed page of rows that fit the range is no surer the tree's than such
    // a leaf that fits it too, however closely either fits: one damaged
    // freelist entry lists a live leaf as readily as one damaged pointer
    // names a freed one, and a leaf whose first rows were deleted fits
    // looser than a dropped table's leaf of the same rowids.
    // Two carved trees are enough to tell: an account has tens of thousands.
    auto carvedTree = [](const Tree &tree) { return tree.carved; };
    const auto firstCarved = std::find_if(trees.begin(), trees.end(), carvedTree);
    const bool tablesAlike = freed && firstCarved != trees.end()
        && std::find_if(std::next(firstCarved), trees.end(), carvedTree) != trees.end();
    auto bothFit = [&](const Claim &claim) {
        return freed && tablesAlike && !rowids.empty() && orphanGapOf(claim) != NO_FIT
            && rangeGap(pageNumber, claim.low, claim.high) != NO_FIT;
    };
    if (!narrow([&](const Claim &claim) { return keeps(claim) && !bothFit(claim); })
        && (freed || carvedAlike(trees, claimers))) {
        const bool alike = !rowids.empty() && std::any_of(claims.begin(), claims.end(), [&](const Claim &claim) {
            return orphanGapOf(claim) == rangeGap(pageNumber, claim.low, claim.high) || bothFit(claim);
        });
        return !rowids.empty() && (alike || !freed) ? IN_DOUBT : NO_OWNER;
    }
    // Rows of another shape than a tree's other leaves are not its rows.
    if (columns != 0)
        narrow([&](const Claim &claim) { return trees[static_cast<size_t>(claim.tree)].runColumns == columns; });
    claimers.clear();
    std::vector<unsigned long long> gaps;
    for (const Claim &claim : claims) {
        claimers.push_back(claim.tree);
        gaps.push_back(rangeGap(pageNumber, claim.low, claim.high));
    }
    if (keepClosest(claimers, gaps))
        return claimers.front();
    return carvedAlike(trees, claimers) ? NO_OWNER : chooseByRowids(trees, pageNumber, claimers, columns);
}

unsigned PageMap::firstLeafColumns(unsigned pageNumber) const
{
    // Down the leftmost pointers, at most as deep as SQLite reads.
    std::vector<BtreeCell> cells;
    for (size_t depth = 0; depth < CURSOR_DEPTH && pageNumber >= 1 && pageNumber <= pages_; ++depth) {
        const char *page = pageAt(pageNumber);
        const BtreeHeader header = headerOf(pageNumber);
        if (header.flag == TABLE_LEAF)
            return walkLeafCells(page, pageNumber, header, cells) && !cells.empty() ? columnsOf(page, cells.front())
                                                                                    : 0;
        if (header.flag != TABLE_INTERIOR)
            return 0;
        walkCells(page, pageNumber, header, cells);
        if (cells.empty())
            return 0;
        pageNumber = SqliteFacility::readBe32(page + cells.front().start);
    }
    return 0;
}

bool PageMap::childListedFree(unsigned pageNumber) const
{
    std::vector<BtreeCell> cells;
    const char *page = pageAt(pageNumber);
    walkCells(page, pageNumber, headerOf(pageNumber), cells);
    const std::vector<unsigned> children = childrenOf(page, pageNumber, cells);
    return std::any_of(children.begin(), children.end(),
                       [this](unsigned child) { return child >= 1 && child <= pages_ && kinds_[child] == KIND_FREE; });
}

unsigned long long PageMap::rangeGap(unsigned pageNumber, long long low, long long high) const
{
    std::vector<long long> rowids;
    rowidsOf(pageNumber, rowids);
    if (rowids.empty())
        return 0;
    // A page its tree reaches though it does not fit the range fits no key.
    if (!inRowidRange(rowids.front(), low, high) || rowids.back() > high)
        return NO_FIT;
    if (headerOf(pageNumber).flag != TABLE_LEAF)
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
    // The columns of the leaves it holds uncontested: those it claims may
    // be another table's, of other columns.
    const unsigned columns = tree.runColumns != 0 ? tree.runColumns : tree.columns;
    std::vector<long long> rowids;
    unsigned long long least = NO_FIT;
    for (; orphan != orphans.end() && orphan->first <= claim.high; ++orphan) {
        if (orphan->last > claim.high || (columns != 0 && orphan->columns != 0 && columns != orphan->columns))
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
    // A page of no rowids is as far from every run as from none.
    if (rowids.empty())
        return NO_RUNS;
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
    walkCells(page, pageNumber, headerOf(page, pageNumber), cells);
    rowids.clear();
    for (const BtreeCell &cell : cells)
        rowids.push_back(cell.rowid);
    std::sort(rowids.begin(), rowids.end());
}

} // namespace sqlite
} // namespace quelt
