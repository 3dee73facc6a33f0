#ifndef QUELT_SQLITE_PAGEMAP_H
#define QUELT_SQLITE_PAGEMAP_H

#include "carve/BtreePage.h"
#include "carve/LiveRowIndex.h"
#include "carve/PageWalk.h"
#include "carve/SqliteFacility.h"
#include "carve/StateTrees.h"
#include "carve/TableRead.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quelt {
namespace sqlite {

// What each page of a database file is to the carver, read once from the
// file's own structures before any page is scanned: the freelist, the
// b-tree of the carved table (found by name in the schema table), the other
// b-trees of the schema, the old roots of dropped tables (from the schema's
// freed records) and the overflow chains of live cells. A page belongs to at
// most one table. Every walk is bounded by the page count and never visits a
// page twice.
class PageMap {
public:
    enum Kind : uint8_t {
        // Not a b-tree page: scanned, every record on it deleted.
        KIND_UNKNOWN,
        // On the freelist, or a table leaf of the carved table's rows that
        // no b-tree and no open rowid range takes (lost from its tree or
        // from the freelist): scanned whatever its stale header says, every
        // record on it deleted.
        KIND_FREE,
        // A leaf of the carved table, or a table leaf that no b-tree reaches
        // but whose rowids and columns fit the carved table (of several
        // tables it fits, the one whose open range's keys its rowids fit
        // closest), or fit several tables carved alike and are no table's:
        // records at its live cells are live, and, where its cell pointers
        // do not hold, whole records in its cell-content area outside every
        // freeblock.
        KIND_TABLE_LEAF,
        // An index page: scanned around its live cells.
        KIND_INDEX,
        // An interior page of the carved table: scanned around its live
        // cells, which are child pointers. A root that outgrew its leaf days
        // keeps the rows it held then in its free space, all deleted or
        // copies of live ones.
        KIND_TABLE_INTERIOR,
        // An interior page of another table or of no table, an overflow page
        // of a live cell, a leaf of another table or of none, or a freed
        // page that a dropped table of another name reaches or whose rowids
        // are such a table's: holds no record of the carved table.
        KIND_NO_RECORDS
    };

    // file holds pages × pageSize bytes; the cells of the pages are read on
    // up to `threads` threads. The leaves of the tables named in
    // sameShapeTables, whose rows have the carved table's columns, are
    // carved as the carved table's, and so are those of dropped tables
    // whose columns are the carved table's columnNames when there are such
    // tables. Without columnNames any column count will do. The tables
    // named in toldTables, of any columns, are not carved, but the walk
    // tells of them as of the carved ones (describeTables).
    //
    // After its `pages` pages, file may hold superseded versions of pages
    // (a write-ahead log's older frames, the pages those replaced), pages
    // pages + 1 on, supersededPages giving the page each was a version of.
    // No tree reaches one, nor does an open range take it: a table leaf
    // among them is KIND_FREE, of the table whose tree holds its page where
    // it fits the range that tree hands that page, else of the table its
    // columns and rowids choose, as a leaf lost from its tree.
    void build(const char *file, unsigned pages, unsigned pageSize, unsigned usableSize,
               const std::string &tableName, unsigned threads = 1,
               const std::vector<std::string> &sameShapeTables = {},
               const std::vector<std::string> &columnNames = {},
               const std::vector<std::string> &toldTables = {},
               const std::vector<unsigned> &supersededPages = {}, const PageHistory &history = PageHistory());
    // Pages outside the map are unknown.
    Kind kindOf(unsigned pageNumber) const
    {
        return pageNumber < kinds_.size() ? static_cast<Kind>(kinds_[pageNumber]) : KIND_UNKNOWN;
    }

    // Whether an overflow chain that began at chainStart ends before
    // pageNumber: a b-tree page, a freelist trunk (its first 8 + 4n bytes
    // are no payload) or a page of another live cell's chain.
    bool endsChain(unsigned pageNumber, unsigned chainStart) const;

    // The live rows of the carved table, for telling their copies in free
    // space from deleted rows.
    const LiveRowIndex &liveRows() const { return liveRows_; }
    // Whether the bytes from `from` to `to` of a page, in the image or a
    // superseded version, are those of the version of its page just
    // before it (of a page of the image, its page's last version), at the
    // same place: a deleted record that versions keep in turn is carved
    // from the first that holds it, where it is most whole, and once.
    bool carvedFromEarlierVersion(unsigned pageNumber, unsigned from, unsigned to) const;

    // What the walk of the b-trees tells of the tables.
    static constexpr int NO_TABLE = -1;
    struct TableWalk {
        // Which of the tables told of (the carved, same-shape and told
        // tables) each page holds rows of: a page its b-tree claims, or a
        // table leaf no tree claims whose rows its open rowid ranges take
        // or, lost from it, its rowids continue. By page number (entry 0
        // unused): the position of its table among the names asked for, or
        // NO_TABLE for a page of none of them.
        std::vector<int> tableOfPage;
        // The live tables, of any name, whose b-tree has a child pointer
        // that reaches no page of the rowid range it hands on, in schema
        // order.
        std::vector<std::string> damaged;
        // By the position of its name: what SQLite's read of the table gives,
        // page by page, where that read strays from the table's own pages or
        // misses some of them; empty for a table whose read gives its own
        // rows and only those.
        std::vector<TableRead> reads;
        // Table leaves of the tables asked for whose table the file does not
        // tell (the divider keys of two of them fit the leaf alike): their
        // rows, live and deleted, are no table's. The tables they fit, of
        // any name, in schema order.
        std::vector<unsigned> undecided;
        std::vector<std::string> undecidedAmong;
        // The tables, of any name, whose live pages the freelist lists, in
        // schema order.
        std::vector<std::string> listedFree;
    };
    // Names are compared without regard to case.
    void describeTables(const std::vector<std::string> &names, TableWalk &walk) const;
    // Leaves unscanned every page but those of the tables named (among
    // those describeTables is asked for) and those whose table is undecided.
    void keepOnlyTables(const std::vector<std::string> &names);

    // Whether a record off every live cell whose rowid is this is a row of
    // a dropped table of the carved table's columns, not one of the carved
    // table's: the carved table took over that table's root, and freed
    // leaves of rowids outside the carved table's live ones lie on that
    // side of them.
    bool isDroppedTablesRow(long long rowid) const
    {
        return (droppedBelow_ && rowid < liveLow_) || (droppedAbove_ && rowid > liveHigh_);
    }

    // The page's b-tree type flag (page 1's follows the file header).
    static uint8_t flagOf(const char *page, unsigned pageNumber);
    // The kind a page's own header gives it, for a seek without a map.
    static Kind kindByHeader(const char *page, unsigned pageNumber);
    // The header the walk reads a page by: its own, or the one the child
    // pointer of its tree shows it had, where its bytes were damaged.
    BtreeHeader headerOf(const char *page, unsigned pageNumber) const;
    // leafCells of a table leaf read by headerOf: a plain leaf's cells are
    // those its pointers name, read without holding them against the page
    // again.
    bool leafCellsOf(const char *page, unsigned pageNumber, std::vector<BtreeCell> &cells) const;

    // The functions below read a page by the header given, or by its own.
    //
    // Where the cell pointer array of a page with a b-tree header ends: no
    // cell begins before it. Its count holds up to the first pointer that
    // names no place of the page's cells. 0 for other pages.
    static unsigned cellPointersEnd(const char *page, unsigned pageNumber, unsigned usableSize,
                                    const BtreeHeader &header);
    static unsigned cellPointersEnd(const char *page, unsigned pageNumber, unsigned usableSize)
    {
        return cellPointersEnd(page, pageNumber, usableSize, btree::headerInBytes(page, pageNumber));
    }
    // Where the cell pointers that a page kept from its leaf days end: the
    // run, from cellPointersEnd on, of offsets that each lie past their own
    // entry, as every cell's does.
    static unsigned stalePointersEnd(const char *page, unsigned pageNumber, unsigned usableSize,
                                     const BtreeHeader &header);
    // Where the cells of an interior table page begin, counting the stale
    // ones that earlier states of the page wrote just below its live cells:
    // the bytes from there on are child pointers and keys, not rows.
    unsigned interiorCellsStart(const char *page, unsigned pageNumber) const;

    // Where the freeblocks of a b-tree page's chain start, ascending; empty
    // for other pages. The chain ends at its first step not forwards.
    static void freeblockStarts(const char *page, unsigned pageNumber, unsigned usableSize,
                                const BtreeHeader &header, std::vector<unsigned> &starts)
    {
        freeblockStartsPast(page, cellPointersEnd(page, pageNumber, usableSize, header), usableSize, header, starts);
    }
    // The same, of a page whose cellPointersEnd is pointersEnd.
    static void freeblockStartsPast(const char *page, unsigned pointersEnd, unsigned usableSize,
                                    const BtreeHeader &header, std::vector<unsigned> &starts);

    // The live cells of a b-tree page in ascending start order; empty when
    // the page has no valid b-tree header (page 1's follows the file's).
    static void liveCells(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                          std::vector<BtreeCell> &cells);
    static void liveCells(const char *page, unsigned pageNumber, unsigned usableSize, std::vector<BtreeCell> &cells)
    {
        liveCells(page, pageNumber, usableSize, btree::headerInBytes(page, pageNumber), cells);
    }
    // The live cells of a table leaf as liveCells gives them, when its cell
    // pointers hold: each names no cell, or a cell that fits the page inside
    // its cell-content area, no two cells overlap and the rowids ascend in
    // pointer order. Otherwise none, and false: the page's rows are then
    // read from its cell-content area.
    // How a table page's cell pointers hold against its cells (PageWalk.h).
    using PointerTally = pagewalk::PointerTally;
    static bool leafCells(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                          std::vector<BtreeCell> &cells, PointerTally *tally = nullptr);
    static bool leafCells(const char *page, unsigned pageNumber, unsigned usableSize, std::vector<BtreeCell> &cells)
    {
        return leafCells(page, pageNumber, usableSize, btree::headerInBytes(page, pageNumber), cells);
    }
    // The live cells of a b-tree page in the order of its cell pointers,
    // which is key order; cells that do not fit the page are left out. A
    // table page's cell count is held against its cells: a count that runs
    // the pointer array into the cells it names counts the pointers before
    // them, and pointers past the count that name whole cells in the page's
    // used area (in no freeblock, not in the unallocated gap), their keys
    // going on from the last, are cells that the count lost.
    static void cellsInPointerOrder(const char *page, unsigned pageNumber, unsigned usableSize,
                                    const BtreeHeader &header, std::vector<BtreeCell> &cells,
                                    PointerTally *tally = nullptr);
    // The cell pointers of a page's count that the page holds: up to the
    // first that would lie on a cell named before it.
    static unsigned countedPointers(const char *page, unsigned pageNumber, unsigned usableSize,
                                    const BtreeHeader &header);
    // Decodes the cell of a page of the flag's kind that starts at start;
    // false when it does not fit the page.
    static bool readCell(const unsigned char *page, uint8_t flag, unsigned start, unsigned usable, BtreeCell &cell);

private:
    // An entry of the owners of pages: the index of the tree that claims
    // the page, or this.
    static constexpr int NO_OWNER = -1;
    // Entries of the winners of pages, besides a tree's index or NO_OWNER: a
    // page that no two trees claim, and a contested page not settled yet.
    static constexpr int NOT_CONTESTED = -2;
    static constexpr int UNSETTLED = -3;
    // A leaf that fits several carved tables alike; a page whose names may
    // each have strayed from a leaf that nothing names.
    static constexpr int UNDECIDED = -4;
    static constexpr int IN_DOUBT = -5;

    static void cellsPastCount(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                               std::vector<BtreeCell> &cells);
    // Whether a table leaf's cells, read in pointer order with their tally,
    // hold as leafCells says; they are left in start order, or none.
    static bool holdAsLeaf(unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                           std::vector<BtreeCell> &cells, const PointerTally &tally);
    // What the walk of the trees reads of a page by one header, each read
    // once while the trees are walked (keepTilings_; afterwards nothing is
    // kept): its cells in pointer order with their tally, whether they hold
    // as a leaf's, and its counted pointers. Called from one thread.
    using Tiling = pagewalk::Tiling;
    Tiling &tilingOf(unsigned pageNumber, const BtreeHeader &header) const;
    const Tiling &walkTiling(const char *page, unsigned pageNumber, const BtreeHeader &header) const;
    // cellsInPointerOrder, leafCells and countedPointers as the walk reads them.
    void walkCells(const char *page, unsigned pageNumber, const BtreeHeader &header, std::vector<BtreeCell> &cells,
                   PointerTally *tally = nullptr) const;
    bool walkLeafCells(const char *page, unsigned pageNumber, const BtreeHeader &header,
                       std::vector<BtreeCell> &cells) const;
    bool walkLeafHolds(const char *page, unsigned pageNumber, const BtreeHeader &header) const;
    unsigned walkCountedPointers(const char *page, unsigned pageNumber, const BtreeHeader &header) const;
    // Adds the cells that the tiling found and no pointer names (in start
    // order) to the cells in pointer order, each in its place by key.
    static void mergeUnnamed(const std::vector<BtreeCell> &unnamed, std::vector<BtreeCell> &cells);
    using NamedCell = pagewalk::NamedCell;
    // A table page's cells, freeblocks and fragments of up to three bytes
    // tile its content area, from the content start to the page's end: a
    // pointer that names a place that no tiling reaches names no cell, nor
    // does one that names a cell named before it. Cells that no pointer
    // names (their pointers damaged) tile the area too: unnamed receives them.
    static void keepTiledCells(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                               std::vector<NamedCell> &named, std::vector<BtreeCell> &unnamed);
    // Whether the named cells (order: in start order) and the freeblocks
    // tile the content area one after another from the content start, as a
    // page whose pointers hold has them.
    static bool tilesAsNamed(const char *page, unsigned usableSize, const BtreeHeader &header,
                             const std::vector<NamedCell> &named, const std::vector<size_t> &order,
                             const std::vector<unsigned> &freeblocks);
    static bool varintAt(const unsigned char *page, unsigned at, unsigned limit, long long &value, unsigned &bytes)
    {
        return at < limit && SqliteFacility::decodeVarint(page + at, limit - at, value, bytes);
    }

    using Run = pagewalk::Run;
    using Tree = pagewalk::Tree;
    using Claim = pagewalk::Claim;
    using Orphan = pagewalk::Orphan;
    using Walk = pagewalk::Walk;
    // What a page is besides its kind, for the chains of carved cells.
    enum Role : uint8_t { ROLE_NONE, ROLE_BTREE, ROLE_TRUNK, ROLE_CHAIN };

    const char *pageAt(unsigned pageNumber) const;
    // Marks the trees told of: the carved ones, and the first live table of
    // each name in toldTables.
    static void markTold(const std::vector<std::string> &toldTables, std::vector<Tree> &trees);
    // Whether the freelist lists a page of an overflow chain that a cell of
    // a page a tree owns begins: a page in use.
    bool listsChainPage(const std::vector<int> &owners) const;
    // Marks the freelist's pages, and whether it is whole; the page it
    // names as a trunk that holds no trunk's count (a live page, say), or 0.
    unsigned markFreelist();
    // The b-trees that the schema table's live cells name, the schema's
    // own first (SCHEMA_TREE).
    static constexpr int SCHEMA_TREE = 0;
    void findTrees(const std::string &tableName, const std::vector<std::string> &sameShapeTables,
                   std::vector<Tree> &trees) const;
    // The tables whose records the schema's free space still holds.
    void findDroppedTables(const std::vector<unsigned> &schemaPages, const std::string &tableName,
                           const std::vector<std::string> &sameShapeTables,
                           const std::vector<std::string> &columnNames, std::vector<Tree> &dropped) const;
    // Walks every table's b-tree and gives each page it claims to one tree
    // (owners: by page, the tree or NO_OWNER). Where trees meet on pages,
    // those are settled and the trees walked again, so that no tree keeps
    // a page it reached only through one it lost, nor its range closed.
    // headless: by page, the tree whose pointer names it while it has no
    // b-tree header, or NO_OWNER. doubted: the claims of pages IN_DOUBT.
    void claimTrees(std::vector<Tree> &trees, std::vector<int> &owners, std::vector<int> &headless,
                    std::vector<Claim> &doubted, std::vector<std::pair<long long, long long>> &ranges);
    // Gives each table whose root is a page of its own columns below
    // interior pages that no tree reaches (one above each) the top of those
    // as the page its walk starts from, and a table whose root names no
    // table page the one such top of its columns (see giveRootlessTops);
    // whether any was given one.
    bool findTops(std::vector<Tree> &trees, const Walk &walk) const;
    // The top of the interior pages above root (above: the interior pages
    // that name each page), one above each; root where there is none, or
    // where they are more than a b-tree's levels.
    static unsigned topAbove(unsigned root, const std::unordered_map<unsigned, std::vector<unsigned>> &above);
    bool giveRootlessTops(std::vector<Tree> &trees, const std::vector<unsigned> &tops) const;
    // A table whose root one other tree claims (its schema row, or its
    // pointer) the one top of its columns nothing reaches, where
    // sqlite_sequence shows that the top is its (see PageMapSequences.cpp),
    // or its root in doubt where it shows nothing; whether any was given one.
    bool giveContestedRootTops(std::vector<Tree> &trees, const Walk &walk, const std::vector<unsigned> &tops) const;
    // The seq of each AUTOINCREMENT table by its name in lower case, as the
    // leaves of sqlite_sequence's tree hold them.
    std::unordered_map<std::string, long long> autoincrementCeilings(const std::vector<Tree> &trees) const;
    bool sequenceRow(const char *page, const BtreeCell &cell, std::string &name, long long &seq) const;
    // The last rowid of the tree below top, down its right children, and
    // its levels.
    bool lastRowid(unsigned top, long long &rowid, size_t &levels) const;
    // Walks every table's b-tree afresh.
    void walkTrees(std::vector<Tree> &trees, Walk &walk) const;
    // Walks a table's b-tree: a page whose rowids lie in the range its
    // parent gives it is claimed for the tree, and, once those all are, a
    // page that holds as it is and that the tree has not reached by another
    // pointer; others, and pages settled to another tree, leave their range
    // open.
    void claimTree(int index, Tree &tree, Walk &walk) const;
    // Whether a page that a tree's pointer names is the tree's though it
    // does not fit the range the pointer hands it (a divider key written
    // over): not on the freelist, its own header holds and its cells
    // decode, a leaf's in the tree's columns. cells receives its cells.
    bool holdsAsItIs(Tree &tree, unsigned pageNumber, const BtreeHeader &header, std::vector<BtreeCell> &cells) const;
    // Whether the page a tree's pointer names fits the range it hands on:
    // read by its own header, or else by the header the tree shows it had
    // (an interior page typed as a leaf or the other way round, a leaf
    // whose header was overwritten but whose cell pointers hold), which
    // the walk then keeps. header receives the header it fits by.
    bool claimable(Tree &tree, unsigned pageNumber, long long low, long long high, Walk &walk, BtreeHeader &header,
                   std::vector<BtreeCell> &cells) const;
    // The header of a leaf whose own was overwritten, from its cell
    // pointers that hold (each names a cell of the tree's columns past the
    // pointers, the cells apart and their rowids ascending within the
    // range (low, high]). Where what is left of its own header counts no
    // more of them, the pointers past its count are stale ones of deleted
    // cells, and its freeblocks are its own. False when none hold.
    bool leafHeaderFromPointers(Tree &tree, const char *page, unsigned pageNumber, long long low, long long high,
                                BtreeHeader &header) const;
    // Whether a page typed otherwise reads as an interior page of the range:
    // its cell count and child pointers, each a table page's. cells
    // receives its cells so read.
    bool readsAsInterior(const char *page, unsigned pageNumber, const BtreeHeader &header, long long low,
                         long long high, std::vector<BtreeCell> &cells) const;
    // Whether a pointer of the page's count names no cell.
    bool pointersNameNoCell(const char *page, unsigned pageNumber, const BtreeHeader &header) const;
    bool isInteriorPage(unsigned pageNumber) const;
    bool isTablePage(unsigned pageNumber) const;
    // The children an interior page's cells name, in their order, then its
    // right child.
    std::vector<unsigned> childrenOf(const char *page, unsigned pageNumber, const std::vector<BtreeCell> &cells) const;
    // Whether at least half the children of an interior page read by its
    // cells are table pages: a leaf typed as an interior page names none.
    bool mostChildrenAreTablePages(const char *page, unsigned pageNumber, const std::vector<BtreeCell> &cells) const;
    // Whether each child of an interior page read by header is a table page.
    bool childrenAreTablePages(const char *page, unsigned pageNumber, const std::vector<BtreeCell> &cells) const;
    // Gives each page that several trees claim to one of them, from the
    // tops of the trees down: a tree's claim stands only where it holds the
    // page it came from.
    void settleContested(std::vector<Tree> &trees, Walk &walk) const;
    // Of the trees that claim a page alike (claims, of one page), the one
    // whose root the schema names it; else, of those whose pointer did not
    // stray from a leaf of their own, those whose other leaves have the
    // page's columns, the one whose divider keys fit the page's rowids
    // closest. Where those fit alike, the file does not tell among tables
    // carved alike (NO_OWNER); among others, the rowids choose. IN_DOUBT: see
    // the file's opening.
    int chooseTree(std::vector<Tree> &trees, const std::vector<Orphan> &orphans, std::vector<Claim> &claims) const;
    // The columns of the first row of the first leaf below a table page; 0
    // where none is reached.
    unsigned firstLeafColumns(unsigned pageNumber) const;
    // Whether the freelist lists a child of an interior page.
    bool childListedFree(unsigned pageNumber) const;
    // How closely the leaf that no tree claims and that fits the range a
    // tree's claim handed its page, the tree's columns and none of its
    // rowids, fits that range (see rangeGap): the tree's own leaf, which
    // that pointer named before it strayed. NO_FIT when no such leaf.
    unsigned long long orphanGap(const Tree &tree, const Claim &claim, const std::vector<Orphan> &orphans) const;
    // How far a page's first and last rowid lie from the ends of a range
    // (low, high]: a child pointer's divider keys are the last rowid of the
    // leaf before and of its own leaf when they were written, so 0 for the
    // leaf the pointer named then. An end open to every rowid adds nothing;
    // an interior page's keys tell nothing. NO_FIT where its rowids or keys
    // do not lie in the range.
    static constexpr unsigned long long NO_FIT = ~0ULL;
    // How deep SQLite's cursor goes: no b-tree it reads has more levels.
    static constexpr size_t CURSOR_DEPTH = 20;
    unsigned long long rangeGap(unsigned pageNumber, long long low, long long high) const;
    // Keeps the candidates of the least gap (gaps: by candidate); true when one is left.
    static bool keepClosest(std::vector<int> &candidates, std::vector<unsigned long long> &gaps);
    // Whether the candidates are all tables carved alike (rowids tell nothing).
    static bool carvedAlike(const std::vector<Tree> &trees, const std::vector<int> &candidates);
    void readOrphans(const std::vector<int> &owners, std::vector<Orphan> &orphans) const;
    // Of the trees (ascending) that may own a page, the one whose runs its
    // rowids continue or interleave with (the nearest, none holding one of
    // its rowids); where the rowids decide nothing, pickTree's. A page that
    // may keep stale copies of its table's rows (copies) is as near a tree
    // that holds one of its rowids as one it interleaves with.
    int chooseByRowids(std::vector<Tree> &trees, unsigned pageNumber, std::vector<int> &candidates,
                       unsigned pageColumns, bool copies = false) const;
    // Reads the runs of the leaves each tree holds; with winners, of those
    // it holds uncontested.
    void readRuns(std::vector<Tree> &trees, const std::vector<int> &owners, const std::vector<int> &winners) const;
    // How far rowids (ascending, at least one) lie from runs: 0 where they
    // interleave; OVERLAPS where a run holds one of them, NO_RUNS without runs.
    static constexpr unsigned long long OVERLAPS = ~0ULL;
    static constexpr unsigned long long NO_RUNS = OVERLAPS - 1;
    unsigned long long distanceTo(const std::vector<Run> &runs, const std::vector<long long> &rowids) const;
    // The rowids of a leaf, or the keys of an interior page, ascending.
    void rowidsOf(unsigned pageNumber, std::vector<long long> &rowids) const;
    bool fitsRange(const char *page, unsigned pageNumber, const BtreeHeader &header, long long low, long long high,
                   std::vector<BtreeCell> &cells) const;
    bool leafFitsRange(const char *page, unsigned pageNumber, const BtreeHeader &header, long long low,
                       long long high, std::vector<BtreeCell> &cells) const;
    void markTree(unsigned root, Kind leafKind);
    // The kinds and tables of the superseded versions of pages (toldIndex:
    // by tree, its place among the tables told of), each by the trees of the
    // state that wrote it.
    void markSuperseded(std::vector<Tree> &trees, const std::vector<int> &owners, const std::vector<int> &toldIndex,
                        bool &runsRead, const PageHistory &history);
    // Gives a version of a table carved alike that the image's schema does
    // not name (byName) that table, told of all the same; false for any
    // other table.
    bool absentTold(const std::unordered_map<std::string, int> &byName, const std::string &table, unsigned version);
    // Gives a version that no state's tree reaches and that is no table leaf
    // its kind by its own header; false for a table leaf.
    bool untoldVersion(unsigned version, unsigned page);
    // The tree of a table a state named (byName: the trees by lower-case
    // name): GONE for one the image's schema does not name whose state
    // declares the carved table's columns, else NO_OWNER.
    static constexpr int GONE = -6;
    int treeOfState(std::vector<Tree> &trees, const std::unordered_map<std::string, int> &byName,
                    const std::string &table) const;
    // A page of the image that its trees leave freed and no table's: of
    // the table of the state that wrote its bytes, where that is known.
    void markFreedVersion(std::vector<Tree> &trees, const std::unordered_map<std::string, int> &byName,
                          const std::vector<int> &toldIndex, unsigned page);
    // The tree a superseded table leaf that no tree of its state reaches
    // (page `version`) belongs to, by its columns and rowids; UNDECIDED or
    // -1.
    int supersededTree(std::vector<Tree> &trees, const std::vector<int> &owners, unsigned version,
                       bool &runsRead) const;

    void markDropped(std::vector<Tree> &dropped, const std::vector<int> &owners);
    // Gives a dropped table of the carved table's columns, whose root the
    // carved table took over, the freed leaves whose rowids all lie outside
    // the carved table's live ones.
    void markTakenOverRows(std::vector<Tree> &dropped, const std::vector<int> &owners,
                           const std::vector<Tree> &trees, unsigned columns);
    // The table whose open rowid ranges and columns a leaf that no tree
    // claims fits, or -1; of several, the one whose range's ends the page's
    // rowids fit closest, else as chooseTree chooses by rowids (the runs of
    // the pages in owners, read once: runsRead), or UNDECIDED. A range takes
    // one leaf at most (bids): a leaf that fits only ranges that others fit
    // as closely is UNDECIDED. among receives the tables an UNDECIDED leaf
    // fits. A leaf with rows that no open range takes was lost from its tree
    // or from the freelist (lost): to the table of its columns its rowids choose.
    using Bid = pagewalk::Bid;
    using Bids = pagewalk::Bids;
    // Marks the bids for one open range of a tree that it takes.
    static void settleBids(const Tree &tree, const Tree::OpenRange &range, std::vector<Bids::Bidder> &bidders,
                           Bids &bids);
    void bidForOpenRanges(std::vector<Tree> &trees, const std::vector<int> &owners, const std::vector<Claim> &doubted,
                          Bids &bids, bool &runsRead) const;
    int fittingTree(std::vector<Tree> &trees, const std::vector<int> &owners, unsigned pageNumber, const Bids &bids,
                    std::vector<BtreeCell> &cells, bool &runsRead, bool &lost, std::vector<int> &among) const;
    // Of the trees (ascending) that a page fits alike by rowids, the first
    // whose CREATE TABLE gives the page's columns, else the first: the
    // page's rows go to one table, whichever table is carved.
    int pickTree(std::vector<Tree> &trees, const std::vector<int> &fitting, unsigned pageColumns) const;
    unsigned declaredColumns(Tree &tree) const;
    // The page's b-tree header as the walk reads it.
    BtreeHeader headerOf(unsigned pageNumber) const { return headerOf(pageAt(pageNumber), pageNumber); }
    // The read SQLite's cursor makes of a carved table (table: its index
    // among the carved tables): empty when it gives the table's own leaves
    // and only those. ownLeaves: the table's leaves by the walk.
    void readTable(unsigned root, int table, size_t ownLeaves, TableRead &read) const;
    // Whether the walk reads a leaf of the table as SQLite reads it.
    bool readAlike(unsigned pageNumber, int table) const;
    unsigned columnsOf(const char *page, const BtreeCell &cell) const;
    // What the live cells of some b-tree pages tell: the overflow chains
    // they start and the carved table's live rows and their rowids' bounds.
    using Chain = pagewalk::Chain;
    using CellFacts = pagewalk::CellFacts;
    void readCells(const std::vector<unsigned> &btreePages, size_t first, size_t last, CellFacts &facts) const;
    void markCells(const std::vector<unsigned> &btreePages, unsigned threads);
    // Runs work(slice, first, last) over items in slices, one thread each.
    static size_t sliceCount(size_t items, unsigned threads);
    static void inSlices(size_t items, size_t slices, const std::function<void(size_t, size_t, size_t)> &work);
    // Marks the table leaves, by their own header, that hold as SQLite reads
    // them: each pointer of the count names a whole cell, the cells apart,
    // rowids ascending, none past the count. The walk reads no more of one.
    void markPlainLeaves(unsigned threads);
    bool plainLeaf(unsigned page) const { return page < plainLeaves_.size() && plainLeaves_[page] != 0; }
    // The cells a leaf's first count pointers name, read from them alone, in
    // start order; false where one does not read.
    bool cellsAtPointers(const char *page, unsigned pageNumber, unsigned count, std::vector<BtreeCell> &cells) const;

    const char *file_ = nullptr;
    unsigned pages_ = 0;
    unsigned pageSize_ = 0;
    unsigned usableSize_ = 0;
    std::vector<uint8_t> kinds_; // by page number; entry 0 unused
    std::vector<uint8_t> roles_; // by page number
    std::vector<uint32_t> chainOf_; // by page number: the first page of its live chain
    std::vector<uint8_t> plainLeaves_; // by page number
    // The tables told of as the schema names them, whether each is carved,
    // and by page number the index of the one whose rows the page holds, or
    // NO_TABLE. The kind a page of a table told of but not carved would
    // have were it carved (its kinds_ entry is KIND_NO_RECORDS).
    std::vector<std::string> toldNames_;
    std::vector<unsigned> toldRoots_;
    std::vector<bool> toldCarved_;
    std::vector<int32_t> toldTableOf_;
    // The page each superseded version was, and the tables of their states.
    std::vector<unsigned> superseded_;
    StateTrees stateTrees_;
    // The carved table's name and those of the tables carved alike, in
    // lower case.
    std::string carvedName_;
    std::unordered_set<std::string> sameShapeNames_;
    // By lower-case name, the told index of such a table the image lacks.
    std::unordered_map<std::string, int32_t> absentTold_;
    std::vector<uint8_t> toldKinds_;
    Kind tableKindOf(unsigned pageNumber) const
    {
        const int32_t table = toldTableOf_[pageNumber];
        return static_cast<Kind>(table != NO_TABLE && !toldCarved_[static_cast<size_t>(table)] ? toldKinds_[pageNumber]
                                                                                           : kinds_[pageNumber]);
    }
    // The headers the walk reads some pages by, and the table leaves whose
    // table it cannot tell.
    std::unordered_map<unsigned, BtreeHeader> repaired_;
    // By page, its tilings while the trees are walked (keepTilings_).
    mutable std::unordered_map<unsigned, std::vector<Tiling>> tilings_;
    bool keepTilings_ = false;
    std::vector<unsigned> undecided_;
    std::vector<std::string> undecidedAmong_;
    std::vector<std::string> listedFree_;
    // Whether the freelist is whole and lists no page a tree reaches.
    bool freelistWhole_ = false;
    std::vector<std::string> damagedTables_;
    LiveRowIndex liveRows_;
    // The lowest and highest rowid of the carved table's live rows (low
    // above high when it has none), and on which side of them rows of a
    // dropped table lie.
    long long liveLow_ = btree::HIGHEST_ROWID;
    long long liveHigh_ = btree::LOWEST_ROWID;
    bool droppedBelow_ = false;
    bool droppedAbove_ = false;
};

} // namespace sqlite
} // namespace quelt

#endif
