#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/Incident.h"
#include "schema/SqliteDeclaration.h"
#include "schema/Table.h"

#include <algorithm>
#include <utility>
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

void PageMap::bidForOpenRanges(std::vector<Tree> &trees, const std::vector<int> &owners,
                               const std::vector<Claim> &doubted, Bids &bids, bool &runsRead) const
{
    bids = Bids();
    if (std::none_of(trees.begin() + 1, trees.end(), [](const Tree &tree) { return tree.table && !tree.open.empty(); }))
        return;
    // The trees' own rowids: a table never holds one twice.
    readRuns(trees, owners, {});
    runsRead = true;
    // The leaves that bid for each range, by tree and range.
    std::vector<std::vector<std::vector<Bids::Bidder>>> bidders(trees.size());
    for (size_t i = 0; i < trees.size(); ++i)
        bidders[i].resize(trees[i].open.size());
    std::vector<BtreeCell> cells;
    std::vector<long long> rowids;
    for (unsigned n = 1; n <= pages_; ++n) {
        if (kinds_[n] != KIND_UNKNOWN || owners[n] != NO_OWNER || headerOf(n).flag != TABLE_LEAF)
            continue;
        const char *page = pageAt(n);
        walkCells(page, n, headerOf(page, n), cells);
        if (cells.empty())
            continue;
        unsigned columns = 0;
        for (const BtreeCell &cell : cells)
            columns = std::max(columns, columnsOf(page, cell));
        rowidsOf(n, rowids);
        const bool inDoubt = std::any_of(doubted.begin(), doubted.end(), [n](const Claim &claim) { return claim.page == n; });
        // From 1: the schema table's own rows are never carved.
        for (size_t i = 1; i < trees.size(); ++i) {
            const Tree &tree = trees[i];
            if (!tree.table || tree.open.empty() || (tree.columns != 0 && columns != 0 && tree.columns != columns)
                || distanceTo(tree.runs, rowids) == OVERLAPS)
                continue;
            for (size_t r = 0; r < tree.open.size(); ++r) {
                const unsigned long long gap = rangeGap(n, tree.open[r].low, tree.open[r].high);
                if (gap == NO_FIT)
                    continue;
                std::vector<Bid> &own = bids.byPage[n];
                bidders[i][r].push_back({n, own.size(), rowids.front(), rowids.back(), inDoubt});
                own.push_back({static_cast<int>(i), gap, false});
            }
        }
    }
    for (size_t i = 0; i < trees.size(); ++i) {
        for (size_t r = 0; r < trees[i].open.size(); ++r)
            settleBids(trees[i], trees[i].open[r], bidders[i][r], bids);
    }
}

void PageMap::settleBids(const Tree &tree, const Tree::OpenRange &range, std::vector<Bids::Bidder> &bidders,
                         Bids &bids)
{
    auto take = [&bids](const Bids::Bidder &bidder) { bids.byPage[bidder.page][bidder.bid].taken = true; };
    // A range that a page in doubt fits takes none: the file does not tell
    // which leaf it held.
    if (std::any_of(bidders.begin(), bidders.end(), [](const Bids::Bidder &bidder) { return bidder.inDoubt; }))
        return;
    // The range of a carved table the schema does not name is no pointer's
    // (a table the schema names may have a damaged root of 0).
    if (tree.root == 0 && tree.name.empty()) {
        std::for_each(bidders.begin(), bidders.end(), take);
        return;
    }
    if (tree.leafDepth != Tree::NO_DEPTH && range.depth == tree.leafDepth && range.pointers == 1) {
        auto gapOf = [&bids](const Bids::Bidder &bidder) { return bids.byPage[bidder.page][bidder.bid].gap; };
        auto closest = std::min_element(bidders.begin(), bidders.end(), [&](const Bids::Bidder &a, const Bids::Bidder &b) {
            return gapOf(a) < gapOf(b);
        });
        if (closest != bidders.end()
            && std::count_if(bidders.begin(), bidders.end(),
                             [&](const Bids::Bidder &bidder) { return gapOf(bidder) == gapOf(*closest); }) == 1)
            take(*closest);
        return;
    }
    // Leaves under a page that no pointer reaches: each that no other overlaps.
    std::sort(bidders.begin(), bidders.end(),
              [](const Bids::Bidder &a, const Bids::Bidder &b) { return a.first < b.first; });
    long long reach = LOWEST_ROWID;
    for (size_t i = 0; i < bidders.size(); ++i) {
        const bool overlapsBefore = i > 0 && bidders[i].first <= reach;
        const bool overlapsAfter = i + 1 < bidders.size() && bidders[i + 1].first <= bidders[i].last;
        if (!overlapsBefore && !overlapsAfter)
            take(bidders[i]);
        reach = std::max(reach, bidders[i].last);
    }
}

int PageMap::fittingTree(std::vector<Tree> &trees, const std::vector<int> &owners, unsigned pageNumber,
                         const Bids &bids, std::vector<BtreeCell> &cells, bool &runsRead, bool &lost,
                         std::vector<int> &among) const
{
    among.clear();
    const char *page = pageAt(pageNumber);
    walkCells(page, pageNumber, headerOf(page, pageNumber), cells);
    unsigned columns = 0;
    for (const BtreeCell &cell : cells)
        columns = std::max(columns, columnsOf(page, cell));
    std::vector<int> fitting;
    // By fitting tree, how closely the page fits the open range of it that
    // it fits closest.
    std::vector<unsigned long long> gaps;
    auto fits = [&](int tree, unsigned long long gap) {
        auto known = std::find(fitting.begin(), fitting.end(), tree);
        if (known == fitting.end()) {
            fitting.push_back(tree);
            gaps.push_back(gap);
        } else {
            unsigned long long &least = gaps[static_cast<size_t>(known - fitting.begin())];
            least = std::min(least, gap);
        }
    };
    auto bid = bids.byPage.find(pageNumber);
    if (cells.empty()) {
        // A leaf of no cell fits any open range.
        for (size_t i = 1; i < trees.size(); ++i) {
            if (trees[i].table && !trees[i].open.empty())
                fits(static_cast<int>(i), 0);
        }
    } else if (bid != bids.byPage.end()) {
        // A leaf that fits only ranges that take other leaves is no table's.
        for (const Bid &range : bid->second) {
            if (trees[static_cast<size_t>(range.tree)].carved)
                among.push_back(range.tree);
            if (range.taken)
                fits(range.tree, range.gap);
        }
        if (fitting.empty())
            return among.empty() ? -1 : UNDECIDED;
        among.clear();
    }
    if (fitting.size() > 1 && !cells.empty() && keepClosest(fitting, gaps))
        return fitting.front();
    // Rows off every tree and every open range: a leaf whose pointer now
    // names another page of its range, or a freed one that the freelist
    // lost, whose rows may be stale copies of its table's. A freelist that
    // is whole and lists no page a tree reaches lost none: such a leaf is a
    // live one that its tree no longer names (under an interior page torn
    // back to an earlier version, say).
    const bool offRanges = fitting.empty() && columns != 0;
    lost = offRanges && !freelistWhole_;
    for (size_t i = lost ? 1 : 0; offRanges && i < trees.size(); ++i) {
        Tree &tree = trees[i];
        if (tree.table && (tree.columns != 0 ? tree.columns : declaredColumns(tree)) == columns)
            fitting.push_back(static_cast<int>(i));
    }
    // Rowids tell nothing between tables carved alike.
    if (!cells.empty() && carvedAlike(trees, fitting)) {
        among = fitting;
        return UNDECIDED;
    }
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
        const std::string sql =
            tree.sqlBytes == 0 ? tree.sql : std::string(pageAt(tree.sqlPage) + tree.sqlAt, tree.sqlBytes);
        std::unique_ptr<schema::Table> table(sql.empty() ? nullptr : schema::Table::parse(sql, incident));
        // Of columns of no type (sqlite_sequence's), as SQLite declares them.
        schema::Declaration declaration;
        if (table && incident.succeeded())
            tree.declared = static_cast<int>(table->getFieldNum());
        else if (!sql.empty() && schema::SqliteDeclaration::of(sql, declaration))
            tree.declared = static_cast<int>(declaration.columns.size());
    }
    return static_cast<unsigned>(tree.declared);
}

} // namespace sqlite
} // namespace quelt
