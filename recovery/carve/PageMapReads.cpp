#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"

#include <unordered_map>
#include <unordered_set>

// What the walk of the b-trees tells the callers of the tables told of, and
// SQLite's own read of such a table, which trusts every header and child
// pointer: from the root, each interior page's children in cell pointer
// order and then its right child; each leaf's cells in pointer order. The
// read stops where SQLite reports the file malformed: a child that is page
// 0 or past the file, no table page, a page of no cell below the root, or
// a walk deeper than its cursor goes.

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// How many cells SQLite takes a page to point at: (page size - 8) / 6.
const unsigned CELL_BOUND_HEADER = 8;
const unsigned CELL_BOUND_BYTES = 6;
// Where the file header keeps the bytes it reserves at the end of a page.
const unsigned RESERVED_AT = 20;

std::string lowerCase(std::string name)
{
    common::StringFacility::toLower(name);
    return name;
}

} // namespace

void PageMap::describeTables(const std::vector<std::string> &names, TableWalk &walk) const
{
    walk.damaged = damagedTables_;
    walk.undecided = undecided_;
    walk.undecidedAmong = undecidedAmong_;
    walk.listedFree = listedFree_;
    std::vector<int> &tables = walk.tableOfPage;
    // The first of names alike wins.
    std::unordered_map<std::string, int> positions;
    for (size_t i = names.size(); i-- > 0;)
        positions[lowerCase(names[i])] = static_cast<int>(i);
    std::vector<int> positionOf;
    for (const std::string &name : toldNames_) {
        auto found = positions.find(lowerCase(name));
        positionOf.push_back(found == positions.end() ? NO_TABLE : found->second);
    }
    tables.assign(kinds_.size(), NO_TABLE);
    std::vector<size_t> ownLeaves(toldNames_.size(), 0);
    for (unsigned n = 1; n < kinds_.size(); ++n) {
        // A page some later test found to hold none of the carved rows is
        // no table's.
        if (toldTableOf_[n] == NO_TABLE || tableKindOf(n) == KIND_NO_RECORDS)
            continue;
        tables[n] = positionOf[static_cast<size_t>(toldTableOf_[n])];
        if (tableKindOf(n) == KIND_TABLE_LEAF)
            ++ownLeaves[static_cast<size_t>(toldTableOf_[n])];
    }
    walk.reads.assign(names.size(), TableRead());
    // Of tables named alike, the first is read.
    std::vector<bool> read(names.size(), false);
    for (size_t c = 0; c < toldNames_.size(); ++c) {
        const int position = positionOf[c];
        if (position == NO_TABLE || read[static_cast<size_t>(position)])
            continue;
        read[static_cast<size_t>(position)] = true;
        readTable(toldRoots_[c], static_cast<int>(c), ownLeaves[c], walk.reads[static_cast<size_t>(position)]);
    }
}

void PageMap::keepOnlyTables(const std::vector<std::string> &names)
{
    std::unordered_set<std::string> kept;
    for (const std::string &name : names)
        kept.insert(lowerCase(name));
    std::vector<bool> keptTable;
    for (const std::string &name : toldNames_)
        keptTable.push_back(kept.count(lowerCase(name)) != 0);
    std::vector<bool> undecided(kinds_.size(), false);
    for (unsigned n : undecided_)
        undecided[n] = true;
    for (size_t n = 1; n < kinds_.size(); ++n) {
        const bool keep = undecided[n] || (toldTableOf_[n] != NO_TABLE && keptTable[static_cast<size_t>(toldTableOf_[n])]);
        if (!keep)
            kinds_[n] = KIND_NO_RECORDS;
    }
}

bool PageMap::readAlike(unsigned pageNumber, int table) const
{
    return pageNumber < kinds_.size() && toldTableOf_[pageNumber] == table
        && (tableKindOf(pageNumber) == KIND_TABLE_LEAF || tableKindOf(pageNumber) == KIND_TABLE_INTERIOR)
        && repaired_.count(pageNumber) == 0;
}

void PageMap::readTable(unsigned root, int table, size_t ownLeaves, TableRead &read) const
{
    struct Level {
        unsigned page;
        uint8_t flag;
        unsigned cells;
        unsigned next; // the child to enter next; cells: the right child
    };
    const unsigned maxCells = (pageSize_ - CELL_BOUND_HEADER) / CELL_BOUND_BYTES;
    // A page entered more often than this, through pointers that name it
    // again and again, is read no further: the read is past knowing.
    const size_t maxEntries = 2 * static_cast<size_t>(pages_) + CURSOR_DEPTH;
    std::vector<Level> path;
    size_t entries = 0;
    auto enter = [&](unsigned n) {
        if (n < 1 || n > pages_ || path.size() >= CURSOR_DEPTH || ++entries > maxEntries)
            return false;
        const BtreeHeader header = headerInBytes(pageAt(n), n);
        if ((header.flag != TABLE_LEAF && header.flag != TABLE_INTERIOR) || header.cells > maxCells
            || (header.cells == 0 && (!path.empty() || (header.flag == TABLE_INTERIOR && n != 1))))
            return false;
        path.push_back({n, header.flag, header.cells, 0});
        return true;
    };
    auto cellAt = [&](const char *page, unsigned pointers, unsigned i) {
        return cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usableSize_);
    };
    // SQLite splits a payload between its page and overflow pages by the
    // usable size the file header gives. Where the pages show another, a
    // payload that spills by either reads in SQLite's read from bytes that
    // are not its record's: no row of its cell.
    const unsigned reserved = static_cast<unsigned char>(file_[RESERVED_AT]);
    const unsigned headerUsable = reserved < pageSize_ ? pageSize_ - reserved : 0;
    const long long keptWhole =
        headerUsable == usableSize_
        ? HIGHEST_ROWID
        : std::min(embeddedPayload(headerUsable, LEAF_PAYLOAD_FRACTION), embeddedPayload(usableSize_, LEAF_PAYLOAD_FRACTION));
    bool strays = false;
    bool stopped = !enter(root);
    size_t ownRead = 0;
    std::unordered_set<unsigned> leavesRead;
    while (!stopped && !path.empty()) {
        Level &top = path.back();
        const char *page = pageAt(top.page);
        const unsigned pointers = headerOffset(top.page) + (top.flag == TABLE_LEAF ? LEAF_HEADER : INTERIOR_HEADER);
        if (pointers + CELL_POINTER_BYTES * top.cells > pageSize_) {
            stopped = true;
            break;
        }
        if (top.flag == TABLE_LEAF) {
            std::vector<BtreeCell> cells;
            const bool own = readAlike(top.page, table) && tableKindOf(top.page) == KIND_TABLE_LEAF;
            // Rows that SQLite reads otherwise than the walk may be missed:
            // a count that lost cells, or pointers that name none.
            // A plain leaf's pointers each name a cell.
            const bool plain = plainLeaf(top.page);
            PointerTally tally;
            if (!plain)
                leafCells(page, top.page, usableSize_, headerInBytes(page, top.page), cells, &tally);
            const bool alike = own && plain;
            const bool again = !leavesRead.insert(top.page).second;
            strays = strays || !alike || again;
            ownRead += own && !again;
            read.addLeaf(top.page, own);
            const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
            for (unsigned i = 0; i < top.cells; ++i) {
                const unsigned start = cellAt(page, pointers, i);
                long long payload = 0, rowid = 0;
                unsigned used = 0, rowidBytes = 0;
                // A cell that runs past the page has SQLite read bytes that
                // are not the file's: a row of no cell, if any.
                const bool readable = varintAt(bytes, start, pageSize_, payload, used)
                    && varintAt(bytes, start + used, pageSize_, rowid, rowidBytes);
                const bool splitAlike = payload <= keptWhole;
                strays = strays || !splitAlike;
                read.addRowid(rowid, readable && splitAlike && (plain || (i < tally.named.size() && tally.named[i])));
            }
            path.pop_back();
            continue;
        }
        strays = strays || !readAlike(top.page, table);
        if (top.next > top.cells) {
            path.pop_back();
            continue;
        }
        unsigned child = 0;
        if (top.next < top.cells) {
            const unsigned start = cellAt(page, pointers, top.next);
            stopped = start + PAGE_NUMBER_BYTES > pageSize_;
            child = stopped ? 0 : SqliteFacility::readBe32(page + start);
        } else {
            child = SqliteFacility::readBe32(page + headerOffset(top.page) + RIGHT_CHILD);
        }
        ++top.next;
        stopped = stopped || !enter(child);
    }
    // Read whole, its own leaves and only those.
    if (!strays && !stopped && ownRead == ownLeaves)
        read.clear();
    else
        read.markStrays();
}

} // namespace sqlite
} // namespace quelt
