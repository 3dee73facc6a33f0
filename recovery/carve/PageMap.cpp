#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/Freelist.h"
#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {


} // namespace

uint8_t PageMap::flagOf(const char *page, unsigned pageNumber)
{
    return static_cast<uint8_t>(page[headerOffset(pageNumber)]);
}

PageMap::Kind PageMap::kindByHeader(const char *page, unsigned pageNumber)
{
    switch (flagOf(page, pageNumber)) {
    case TABLE_LEAF: return KIND_TABLE_LEAF;
    case TABLE_INTERIOR: return KIND_NO_RECORDS;
    case INDEX_LEAF:
    case INDEX_INTERIOR: return KIND_INDEX;
    default: return KIND_UNKNOWN;
    }
}

BtreeHeader PageMap::headerOf(const char *page, unsigned pageNumber) const
{
    auto found = repaired_.find(pageNumber);
    return found != repaired_.end() ? found->second : headerInBytes(page, pageNumber);
}

bool PageMap::cellsAtPointers(const char *page, unsigned pageNumber, unsigned count,
                              std::vector<BtreeCell> &cells) const
{
    cells.resize(count);
    const unsigned pointers = headerOffset(pageNumber) + LEAF_HEADER;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usableSize_);
        if (!readCell(bytes, TABLE_LEAF, start, usableSize_, cells[i]))
            return false;
    }
    std::sort(cells.begin(), cells.end(), [](const BtreeCell &a, const BtreeCell &b) { return a.start < b.start; });
    return true;
}

bool PageMap::leafCellsOf(const char *page, unsigned pageNumber, std::vector<BtreeCell> &cells) const
{
    const BtreeHeader header = headerOf(page, pageNumber);
    if (!plainLeaf(pageNumber) || repaired_.count(pageNumber) != 0)
        return leafCells(page, pageNumber, usableSize_, header, cells);
    const bool read = cellsAtPointers(page, pageNumber, header.cells, cells);
    assert(read); // the mark read each of them
    (void)read;
    return true;
}

const char *PageMap::pageAt(unsigned pageNumber) const
{
    return file_ + static_cast<size_t>(pageNumber - 1) * pageSize_;
}

void PageMap::build(const char *file, unsigned pages, unsigned pageSize, unsigned usableSize,
                    const std::string &tableName, unsigned threads, const std::vector<std::string> &sameShapeTables,
                    const std::vector<std::string> &columnNames, const std::vector<std::string> &toldTables,
                    const std::vector<unsigned> &supersededPages, const PageHistory &history)
{
    const unsigned columns = static_cast<unsigned>(columnNames.size());
    file_ = file;
    pages_ = pages;
    pageSize_ = pageSize;
    usableSize_ = usableSize;
    superseded_ = supersededPages;
    carvedName_ = tableName;
    common::StringFacility::toLower(carvedName_);
    sameShapeNames_.clear();
    for (std::string name : sameShapeTables) {
        common::StringFacility::toLower(name);
        sameShapeNames_.insert(std::move(name));
    }
    kinds_.assign(static_cast<size_t>(pages) + superseded_.size() + 1, KIND_UNKNOWN);
    roles_.assign(kinds_.size(), ROLE_NONE);
    chainOf_.assign(kinds_.size(), 0);
    toldNames_.clear();
    toldRoots_.clear();
    toldCarved_.clear();
    damagedTables_.clear();
    repaired_.clear();
    undecided_.clear();
    undecidedAmong_.clear();
    listedFree_.clear();
    toldTableOf_.assign(kinds_.size(), NO_TABLE);
    toldKinds_.assign(toldTables.empty() ? 0 : kinds_.size(), KIND_UNKNOWN);
    liveRows_ = LiveRowIndex();
    if (pages == 0 || usableSize <= FILE_HEADER_BYTES + INTERIOR_HEADER)
        return;
    const unsigned falseTrunk = markFreelist();
    markPlainLeaves(threads);
    tilings_.clear();
    keepTilings_ = true;
    // Every table's b-tree claims the pages it reaches with a fitting rowid
    // range, a page that the freelist also lists included (unless a leaf
    // of the tree's that no tree reaches fits that range); a page that two
    // trees claim belongs to one of them, or is in doubt.
    std::vector<Tree> trees;
    findTrees(tableName, sameShapeTables, trees);
    markTold(toldTables, trees);
    std::vector<int> owners;
    std::vector<int> headless;
    std::vector<Claim> doubted;
    std::vector<std::pair<long long, long long>> ranges;
    claimTrees(trees, owners, headless, doubted, ranges);
    std::vector<int> toldIndex(trees.size(), NO_TABLE);
    for (size_t i = 0; i < trees.size(); ++i) {
        // From 1: the schema table has no name.
        if (i > 0 && !trees[i].open.empty())
            damagedTables_.push_back(trees[i].name);
        if (trees[i].told) {
            toldIndex[i] = static_cast<int>(toldNames_.size());
            toldNames_.push_back(trees[i].name);
            toldRoots_.push_back(trees[i].root);
            toldCarved_.push_back(trees[i].carved);
        }
    }
    std::vector<unsigned> schemaPages;
    std::vector<bool> listedFreeTrees(trees.size(), false);
    for (unsigned n = 1; n <= pages; ++n) {
        // A page its tree names whose header is gone still holds that
        // table's rows; the freelist's pages are the freelist's.
        if (headless[n] != NO_OWNER && kinds_[n] != KIND_FREE)
            toldTableOf_[n] = toldIndex[static_cast<size_t>(headless[n])];
        if (owners[n] == NO_OWNER)
            continue;
        if (kinds_[n] == KIND_FREE || n == falseTrunk)
            listedFreeTrees[static_cast<size_t>(owners[n])] = true;
        if (owners[n] == 0)
            schemaPages.push_back(n);
        roles_[n] = ROLE_BTREE;
        const Tree &owner = trees[static_cast<size_t>(owners[n])];
        toldTableOf_[n] = toldIndex[static_cast<size_t>(owners[n])];
        const Kind kind = headerOf(n).flag == TABLE_LEAF ? KIND_TABLE_LEAF : KIND_TABLE_INTERIOR;
        kinds_[n] = owner.carved ? kind : KIND_NO_RECORDS;
        if (owner.told && !owner.carved)
            toldKinds_[n] = kind;
    }
    // A page in doubt is read as a leaf that no tree reaches: neither it nor
    // the leaf that fits its range takes the range.
    for (const Claim &claim : doubted) {
        if (kinds_[claim.page] == KIND_FREE)
            listedFreeTrees[static_cast<size_t>(claim.tree)] = true;
        kinds_[claim.page] = KIND_UNKNOWN;
    }
    for (size_t i = 0; i < trees.size(); ++i) {
        if (listedFreeTrees[i])
            listedFree_.push_back(trees[i].name);
    }
    freelistWhole_ = freelistWhole_ && listedFree_.empty();
    for (const Tree &tree : trees) {
        if (!tree.table)
            markTree(tree.root, KIND_NO_RECORDS);
    }
    std::vector<Tree> dropped;
    findDroppedTables(schemaPages, tableName, sameShapeTables, columnNames, dropped);
    markDropped(dropped, owners);

    // A table leaf that no tree claims goes to the table whose open rowid
    // ranges and columns it fits; a carved table that the schema does not
    // name may own any. One with rows that no open range takes goes, as a
    // freed page, to a table of its columns.
    bool named = std::any_of(trees.begin(), trees.end(), [](const Tree &tree) { return tree.carved; });
    if (!named) {
        Tree unnamed;
        unnamed.table = true;
        unnamed.carved = true;
        unnamed.open.push_back({LOWEST_ROWID, HIGHEST_ROWID, 0});
        trees.push_back(unnamed);
    }
    for (Tree &tree : trees) {
        if (tree.carved && tree.columns == 0)
            tree.columns = columns;
    }
    std::vector<unsigned> btreePages;
    std::vector<BtreeCell> cells;
    bool runsRead = false;
    bool chainsRead = false;
    Bids bids;
    bidForOpenRanges(trees, owners, doubted, bids, runsRead);
    std::vector<int> among;
    std::vector<bool> undecidedTrees(trees.size(), false);
    for (unsigned n = 1; n <= pages; ++n) {
        if (kinds_[n] == KIND_FREE)
            continue;
        uint8_t flag = headerOf(n).flag;
        if (!isBtreeFlag(flag))
            continue;
        btreePages.push_back(n);
        if (kinds_[n] != KIND_UNKNOWN)
            continue;
        roles_[n] = ROLE_BTREE;
        if (flag == INDEX_LEAF || flag == INDEX_INTERIOR) {
            kinds_[n] = KIND_INDEX;
        } else if (flag == TABLE_LEAF) {
            // A leaf that no tree claims: the freelist, whole, may still list
            // a page of an overflow chain that a tree's cell begins.
            if (!chainsRead) {
                freelistWhole_ = freelistWhole_ && !listsChainPage(owners);
                chainsRead = true;
            }
            bool lost = false;
            int fit = fittingTree(trees, owners, n, bids, cells, runsRead, lost, among);
            bool carved = fit == UNDECIDED || (fit >= 0 && trees[static_cast<size_t>(fit)].carved);
            const Kind kind = lost ? KIND_FREE : KIND_TABLE_LEAF;
            kinds_[n] = carved ? kind : KIND_NO_RECORDS;
            // Its rows are carved, and given to no table.
            if (fit == UNDECIDED && !lost) {
                undecided_.push_back(n);
                for (int tree : among)
                    undecidedTrees[static_cast<size_t>(tree)] = true;
            }
            // The carved table that the schema does not name has no name.
            const bool told = fit >= 0 && static_cast<size_t>(fit) < toldIndex.size() && trees[static_cast<size_t>(fit)].told;
            if (told)
                toldTableOf_[n] = toldIndex[static_cast<size_t>(fit)];
            if (told && !carved)
                toldKinds_[n] = kind;
        } else {
            kinds_[n] = KIND_NO_RECORDS;
        }
    }
    for (size_t i = 0; i < trees.size(); ++i) {
        if (undecidedTrees[i])
            undecidedAmong_.push_back(trees[i].name);
    }
    keepTilings_ = false;
    tilings_.clear();
    markCells(btreePages, threads);
    markTakenOverRows(dropped, owners, trees, columns);
    markSuperseded(trees, owners, toldIndex, runsRead, history);
}

void PageMap::markTold(const std::vector<std::string> &toldTables, std::vector<Tree> &trees)
{
    std::unordered_set<std::string> told;
    for (std::string name : toldTables) {
        common::StringFacility::toLower(name);
        told.insert(std::move(name));
    }
    // Of tables named alike, the first is told of.
    for (size_t i = 1; i < trees.size(); ++i) {
        Tree &tree = trees[i];
        std::string name = tree.name;
        common::StringFacility::toLower(name);
        tree.told = tree.carved || (tree.table && told.erase(name) != 0);
    }
}

bool PageMap::endsChain(unsigned pageNumber, unsigned chainStart) const
{
    if (pageNumber >= roles_.size())
        return true;
    Role role = static_cast<Role>(roles_[pageNumber]);
    return role == ROLE_BTREE || role == ROLE_TRUNK || (role == ROLE_CHAIN && chainOf_[pageNumber] != chainStart);
}

unsigned PageMap::markFreelist()
{
    Freelist freelist;
    Freelist::read(pages_, usableSize_, [this](unsigned n) { return pageAt(n); }, freelist);
    freelistWhole_ = freelist.whole;
    for (unsigned n = 1; n <= pages_; ++n) {
        if (freelist.roles[n] != Freelist::NONE)
            kinds_[n] = KIND_FREE;
        if (freelist.roles[n] == Freelist::TRUNK)
            roles_[n] = ROLE_TRUNK;
    }
    return freelist.falseTrunk;
}

void PageMap::markTree(unsigned root, Kind leafKind)
{
    std::vector<unsigned> pending{root};
    std::vector<BtreeCell> cells;
    while (!pending.empty()) {
        unsigned n = pending.back();
        pending.pop_back();
        if (n < 1 || n > pages_ || kinds_[n] != KIND_UNKNOWN)
            continue;
        const char *page = pageAt(n);
        uint8_t flag = flagOf(page, n);
        roles_[n] = ROLE_BTREE;
        if (flag == TABLE_LEAF)
            kinds_[n] = leafKind;
        else if (flag == TABLE_INTERIOR)
            kinds_[n] = leafKind == KIND_TABLE_LEAF ? KIND_TABLE_INTERIOR : KIND_NO_RECORDS;
        else if (flag == INDEX_LEAF || flag == INDEX_INTERIOR)
            kinds_[n] = KIND_INDEX;
        if (flag != TABLE_INTERIOR && flag != INDEX_INTERIOR)
            continue;
        liveCells(page, n, usableSize_, cells);
        const std::vector<unsigned> children = childrenOf(page, n, cells);
        pending.insert(pending.end(), children.begin(), children.end());
    }
}

void PageMap::readCells(const std::vector<unsigned> &btreePages, size_t first, size_t last, CellFacts &facts) const
{
    std::vector<BtreeCell> cells;
    for (size_t i = first; i < last; ++i) {
        unsigned n = btreePages[i];
        const char *page = pageAt(n);
        const BtreeHeader header = headerOf(page, n);
        // A leaf whose pointers do not hold still has its rows read live
        // where its cells lie: their copies elsewhere are no deleted rows.
        if (header.flag != TABLE_LEAF || !leafCellsOf(page, n, cells))
            liveCells(page, n, usableSize_, header, cells);
        bool carved = kinds_[n] == KIND_TABLE_LEAF;
        for (const BtreeCell &cell : cells) {
            if (cell.firstOverflowPage != 0)
                facts.chains.push_back({cell.firstOverflowPage, cell.overflowBytes});
            if (!carved)
                continue;
            facts.liveLow = std::min(facts.liveLow, cell.rowid);
            facts.liveHigh = std::max(facts.liveHigh, cell.rowid);
            facts.liveRows.push_back((static_cast<uint64_t>(n) << LiveRowIndex::PAGE_SHIFT) | cell.start);
        }
    }
}

size_t PageMap::sliceCount(size_t items, unsigned threads)
{
    const size_t ITEMS_PER_THREAD = 256;
    return std::max<size_t>(1, std::min<size_t>(threads, items / ITEMS_PER_THREAD));
}

void PageMap::inSlices(size_t items, size_t slices, const std::function<void(size_t, size_t, size_t)> &work)
{
    const size_t per = items / slices;
    auto last = [&](size_t slice) { return slice + 1 == slices ? items : (slice + 1) * per; };
    std::vector<std::thread> workers;
    for (size_t slice = 1; slice < slices; ++slice)
        workers.emplace_back([&work, &last, slice, per]() { work(slice, slice * per, last(slice)); });
    work(0, 0, last(0));
    for (std::thread &worker : workers)
        worker.join();
}

bool PageMap::listsChainPage(const std::vector<int> &owners) const
{
    const unsigned long long perPage = usableSize_ - PAGE_NUMBER_BYTES;
    std::vector<BtreeCell> cells;
    for (unsigned n = 1; n <= pages_; ++n) {
        const uint8_t flag = headerOf(n).flag;
        if (owners[n] == NO_OWNER || kinds_[n] == KIND_FREE || flag == TABLE_INTERIOR || !isBtreeFlag(flag))
            continue;
        liveCells(pageAt(n), n, usableSize_, headerOf(n), cells);
        for (const BtreeCell &cell : cells) {
            unsigned q = cell.firstOverflowPage;
            unsigned long long left = cell.overflowBytes;
            for (unsigned steps = 0; left > 0 && q >= 2 && q <= pages_ && steps < pages_; ++steps) {
                if (kinds_[q] == KIND_FREE)
                    return true;
                left -= std::min(left, perPage);
                q = SqliteFacility::readBe32(pageAt(q));
            }
        }
    }
    return false;
}

void PageMap::markPlainLeaves(unsigned threads)
{
    plainLeaves_.assign(static_cast<size_t>(pages_) + 1, 0);
    inSlices(pages_, sliceCount(pages_, threads), [this](size_t, size_t first, size_t last) {
        std::vector<BtreeCell> cells;
        // The cells read straight from the pointers are those the page
        // holds: none that the tiling ends short of its length.
        for (size_t n = first + 1; n <= last; ++n) {
            const unsigned pageNumber = static_cast<unsigned>(n);
            const char *page = pageAt(pageNumber);
            const BtreeHeader header = headerInBytes(page, pageNumber);
            PointerTally tally;
            plainLeaves_[n] = header.flag == TABLE_LEAF && leafCells(page, pageNumber, usableSize_, header, cells, &tally)
                && tally.noCell == 0 && tally.pastCount == 0 && tally.named.size() == header.cells && !tally.cut;
        }
    });
}

void PageMap::markCells(const std::vector<unsigned> &btreePages, unsigned threads)
{
    const size_t slices = sliceCount(btreePages.size(), threads);
    std::vector<CellFacts> facts(slices);
    inSlices(btreePages.size(), slices, [this, &btreePages, &facts](size_t slice, size_t first, size_t last) {
        readCells(btreePages, first, last, facts[slice]);
    });

    const unsigned long long perPage = usableSize_ - PAGE_NUMBER_BYTES;
    liveLow_ = HIGHEST_ROWID;
    liveHigh_ = LOWEST_ROWID;
    std::vector<std::vector<uint64_t>> liveRows;
    for (CellFacts &slice : facts) {
        liveRows.push_back(std::move(slice.liveRows));
        liveLow_ = std::min(liveLow_, slice.liveLow);
        liveHigh_ = std::max(liveHigh_, slice.liveHigh);
        for (const Chain &chain : slice.chains) {
            unsigned q = chain.firstPage;
            for (unsigned long long left = chain.bytes; left > 0 && q >= 2 && q <= pages_;) {
                // Freelist pages, b-tree pages and pages already on a chain end it.
                if (kinds_[q] != KIND_UNKNOWN)
                    break;
                kinds_[q] = KIND_NO_RECORDS;
                roles_[q] = ROLE_CHAIN;
                chainOf_[q] = chain.firstPage;
                left = left > perPage ? left - perPage : 0;
                q = SqliteFacility::readBe32(pageAt(q));
            }
        }
    }
    liveRows_.build(file_, pageSize_, usableSize_, liveRows);
}

} // namespace sqlite
} // namespace quelt
