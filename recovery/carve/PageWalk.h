#ifndef QUELT_SQLITE_PAGEWALK_H
#define QUELT_SQLITE_PAGEWALK_H

#include "carve/BtreePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelt {
namespace sqlite {
// What PageMap's walk of a file's b-trees keeps of them: the trees, their
// claims of pages, the leaves no tree claims and the bids of those for the
// trees' open ranges.
namespace pagewalk {

// The rowids of a leaf that a tree holds: its first and last in key
// order, and the highest last of the tree's runs up to this one.
struct Run {
    long long first;
    long long last;
    long long reach;
    unsigned page;
};
// A b-tree the schema names, live or dropped.
struct Tree {
    std::string name;
    unsigned root = 0;
    // Where its walk starts: the top of the tree no pointer reaches whose
    // page its root names (a damaged root page number naming a page
    // below its own root), else 0, its root.
    unsigned top = 0;
    // Its root contested by another tree, where either of them may have
    // named the page and the one top of their columns nothing reaches
    // may be either's: the root is neither's (see PageMapSequences.cpp).
    bool rootInDoubt = false;
    bool table = false;
    bool carved = false;
    bool told = false; // a table the walk tells of, carved or not
    unsigned columns = 0; // the most columns of a record on its leaves; 0: unknown
    // The columns of the first record of the leaves it holds uncontested
    // (the most of them); 0: unknown. Read with its runs.
    unsigned runColumns = 0;
    // Rowid ranges (low, high] whose child pointer reached no page that
    // fits them, or that a cell pointer naming no cell lost the child
    // pointer of, with the depth of that pointer's page below the root.
    struct OpenRange {
        long long low;
        long long high;
        unsigned depth;
        unsigned pointers = 1; // the pointers it lost
    };
    std::vector<OpenRange> open;
    // How deep below the root its leaves lie; NO_DEPTH until one is
    // claimed in its range. A range left open at that depth was a leaf's.
    static constexpr unsigned NO_DEPTH = ~0u;
    unsigned leafDepth = NO_DEPTH;
    // The leaves it holds, ascending by their first rowid; read only
    // where rowids choose between trees.
    std::vector<Run> runs;
    // Where its CREATE TABLE text lies on the schema page (0 bytes: not
    // there whole), and the columns it gives once read (-1: not read).
    unsigned sqlPage = 0;
    unsigned sqlAt = 0;
    unsigned sqlBytes = 0;
    // The text read along its overflow chain, where it is not there whole.
    std::string sql;
    int declared = -1;
};
// A tree's claim of a page, the page it reached it from (0 for its
// root) and the rowid range (low, high] that its pointer handed it.
struct Claim {
    unsigned page;
    int tree;
    unsigned parent;
    long long low;
    long long high;
};
// A table leaf that no tree claims: its first and last rowid in key
// order and the columns of its first record.
struct Orphan {
    long long first;
    long long last;
    unsigned page;
    unsigned columns;
};
// The walks of the tables' b-trees, by page number.
struct Walk {
    std::vector<int> owners;       // the first tree to claim the page, or NO_OWNER
    std::vector<unsigned> parents; // where that tree reached it from
    // The range that tree handed it.
    std::vector<std::pair<long long, long long>> ranges;
    std::vector<unsigned> visits;  // 1 + the index of the last tree that entered it
    std::vector<Claim> later;      // the claims of pages after their first
    // Who each contested page went to (NO_OWNER: none); empty until
    // settled. The other trees do not enter it.
    std::vector<int> winners;
    std::vector<Claim> doubted; // the claims of the pages IN_DOUBT
    // The leaves no tree claims, ascending by their first rowid; read
    // only where trees meet.
    std::vector<Orphan> orphans;
    // By page, the first tree whose child pointer names the page while
    // it has no b-tree header (a page whose header was overwritten), or
    // NO_OWNER.
    std::vector<int> headless;
    // The headers of the pages that fit the range a tree's pointer hands
    // them only as the tree shows they were.
    std::unordered_map<unsigned, BtreeHeader> repaired;
};
// A leaf that no tree claims and that fits an open range of a tree (of
// its columns, and holding none of its rowids): the tree, how closely
// it fits the range, and whether the range takes it. A child pointer
// names one page: a leaf's range takes the leaf that fits it closest,
// when no other fits it as closely; a range of pages below takes leaves
// that no other leaf of it overlaps.
struct Bid {
    int tree;
    unsigned long long gap;
    bool taken;
};
struct Bids {
    std::unordered_map<unsigned, std::vector<Bid>> byPage;
    // A leaf's bid for one range: its page, the bid's place among the
    // page's, and its first and last rowid.
    struct Bidder {
        unsigned page;
        size_t bid;
        long long first;
        long long last;
        bool inDoubt;
    };
};
// How a table page's cell pointers hold against its cells: those of its
// count that name no cell (0, the header, the pointer array or a place
// past the page), which are no rows; and those past its count that name
// whole cells of its used area, which are cells of the page.
struct PointerTally {
    unsigned noCell = 0;
    // Cells past the count, or that no pointer names.
    unsigned pastCount = 0;
    // For each pointer of the count that names no cell, or a cell that
    // does not fit the page, how many cells come before it.
    std::vector<size_t> lostBefore;
    // By pointer of the count, whether it names a cell.
    std::vector<bool> named;
    // Whether the tiling ends a cell a pointer names before the length
    // the cell reads.
    bool cut = false;
};
// What the walk of the trees reads of a page by one header, each read
// once while the trees are walked: its cells in pointer order with their
// tally, whether they hold as a leaf's, and its counted pointers.
struct Tiling {
    static constexpr int UNREAD = -1;
    BtreeHeader header;
    bool tiled = false;
    std::vector<BtreeCell> cells;
    PointerTally tally;
    int leafHolds = UNREAD;
    int counted = UNREAD;
};
// A cell that a pointer of the count names, and whether it is kept.
struct NamedCell {
    unsigned pointer;
    BtreeCell cell;
    bool kept;
    // Whether the tiling ends it before the length it reads.
    bool cut;
};
// What the live cells of some b-tree pages tell: the overflow chains they
// start and the carved table's live rows and their rowids' bounds.
struct Chain {
    unsigned firstPage;
    unsigned long long bytes;
};
struct CellFacts {
    std::vector<Chain> chains;
    std::vector<uint64_t> liveRows; // page << LiveRowIndex::PAGE_SHIFT | cell start
    long long liveLow = btree::HIGHEST_ROWID;
    long long liveHigh = btree::LOWEST_ROWID;
};
} // namespace pagewalk
} // namespace sqlite
} // namespace quelt

#endif
