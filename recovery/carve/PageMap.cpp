#include "carve/PageMap.h"

#include "carve/SqliteFacility.h"
#include "common/Incident.h"
#include "common/StringFacility.h"
#include "schema/Table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <unordered_set>

namespace quelt {
namespace sqlite {

namespace {

const unsigned FILE_HEADER_BYTES = 100;
const unsigned FIRST_TRUNK_OFFSET = 32;
const uint8_t INDEX_INTERIOR = PageMap::INDEX_INTERIOR;
const uint8_t TABLE_INTERIOR = PageMap::TABLE_INTERIOR;
const uint8_t INDEX_LEAF = PageMap::INDEX_LEAF;
const uint8_t TABLE_LEAF = PageMap::TABLE_LEAF;
const unsigned LEAF_HEADER = 8;
const unsigned INTERIOR_HEADER = 12;
// Columns of the schema table: type, name, tbl_name, rootpage, sql.
const unsigned SCHEMA_COLUMNS = 5;

unsigned headerOffset(unsigned pageNumber)
{
    return pageNumber == 1 ? FILE_HEADER_BYTES : 0;
}

bool isBtreeFlag(uint8_t flag)
{
    return flag == INDEX_INTERIOR || flag == TABLE_INTERIOR || flag == INDEX_LEAF || flag == TABLE_LEAF;
}

bool varintAt(const unsigned char *page, unsigned at, unsigned limit, long long &value, unsigned &bytes)
{
    return at < limit && SqliteFacility::decodeVarint(page + at, limit - at, value, bytes);
}

// The payload that stays on a page of this kind, by the b-tree rules.
unsigned long long localPayload(unsigned long long payload, unsigned usable, bool table)
{
    unsigned long long maxLocal = table ? usable - 35 : (usable - 12) * 64 / 255 - 23;
    unsigned long long minLocal = (usable - 12) * 32 / 255 - 23;
    if (payload <= maxLocal)
        return payload;
    unsigned long long local = minLocal + (payload - minLocal) % (usable - 4);
    return local <= maxLocal ? local : minLocal;
}

// Decodes the cell at start; false when it does not fit the page.
bool readCell(const unsigned char *page, uint8_t flag, unsigned start, unsigned usable, BtreeCell &cell)
{
    cell = BtreeCell();
    cell.start = start;
    unsigned at = start;
    long long value = 0;
    unsigned bytes = 0;
    if (flag == INDEX_INTERIOR || flag == TABLE_INTERIOR)
        at += 4;
    if (flag == TABLE_INTERIOR) {
        if (!varintAt(page, at, usable, value, bytes))
            return false;
        cell.end = at + bytes;
        cell.rowid = value;
        return true;
    }
    if (!varintAt(page, at, usable, value, bytes) || value < 0)
        return false;
    unsigned long long payload = static_cast<unsigned long long>(value);
    at += bytes;
    if (flag == TABLE_LEAF) {
        if (!varintAt(page, at, usable, value, bytes))
            return false;
        cell.rowid = value;
        at += bytes;
        unsigned headerBytes = 0;
        unsigned firstTypeBytes = 0;
        if (varintAt(page, at, usable, value, headerBytes)
            && varintAt(page, at + headerBytes, usable, value, firstTypeBytes))
            cell.recordOffset = at + headerBytes + firstTypeBytes;
    }
    unsigned long long local = localPayload(payload, usable, flag == TABLE_LEAF);
    unsigned long long end = at + local + (local < payload ? 4 : 0);
    if (end > usable)
        return false;
    cell.end = static_cast<unsigned>(end);
    cell.recordEnd = static_cast<unsigned>(at + local);
    if (local < payload) {
        cell.overflowBytes = payload - local;
        cell.firstOverflowPage = SqliteFacility::readBe32(reinterpret_cast<const char *>(page) + end - 4);
    }
    return true;
}

// The live cells of a b-tree page in the order of its cell pointers, which
// is key order; cells that do not fit the page are left out.
void cellsInPointerOrder(const char *page, unsigned pageNumber, unsigned usableSize, std::vector<BtreeCell> &cells)
{
    cells.clear();
    unsigned header = headerOffset(pageNumber);
    if (header + INTERIOR_HEADER > usableSize)
        return;
    uint8_t flag = static_cast<uint8_t>(page[header]);
    if (!isBtreeFlag(flag))
        return;
    unsigned count = SqliteFacility::readBe16(page + header + 3);
    unsigned pointers = header + (flag == TABLE_LEAF || flag == INDEX_LEAF ? LEAF_HEADER : INTERIOR_HEADER);
    if (pointers + 2ULL * count > usableSize)
        return;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    for (unsigned i = 0; i < count; ++i) {
        unsigned start = SqliteFacility::readBe16(page + pointers + 2 * i);
        BtreeCell cell;
        if (start >= pointers + 2 * count && start < usableSize && readCell(bytes, flag, start, usableSize, cell))
            cells.push_back(cell);
    }
}

// Whether a CREATE TABLE text gives exactly these columns, in this order.
bool hasColumns(const std::string &createTable, const std::vector<std::string> &columnNames)
{
    common::Incident incident;
    std::unique_ptr<schema::Table> table(schema::Table::parse(createTable, incident));
    if (!table || !incident.succeeded() || columnNames.empty() || table->getFieldNum() != columnNames.size())
        return false;
    for (uint32_t i = 0; i < table->getFieldNum(); ++i) {
        if (!common::StringFacility::caseInsensitiveCompare(table->getFieldByFieldIndex(i, incident).getFieldName(),
                                                            columnNames[i]))
            return false;
    }
    return true;
}

const long long LOWEST_ROWID = std::numeric_limits<long long>::min();
const long long HIGHEST_ROWID = std::numeric_limits<long long>::max();
// owners entries: the index of the one tree that claims the page, or these.
const int NO_OWNER = -1;
const int SHARED = -2;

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

unsigned PageMap::cellPointersEnd(const char *page, unsigned pageNumber, unsigned usableSize)
{
    unsigned header = headerOffset(pageNumber);
    if (header + INTERIOR_HEADER > usableSize)
        return 0;
    uint8_t flag = flagOf(page, pageNumber);
    if (!isBtreeFlag(flag))
        return 0;
    unsigned cells = SqliteFacility::readBe16(page + header + 3);
    unsigned end = header + (flag == INDEX_LEAF || flag == TABLE_LEAF ? LEAF_HEADER : INTERIOR_HEADER) + 2 * cells;
    return std::min(end, usableSize);
}

unsigned PageMap::stalePointersEnd(const char *page, unsigned pageNumber, unsigned usableSize)
{
    const unsigned POINTER_BYTES = 2;
    unsigned end = cellPointersEnd(page, pageNumber, usableSize);
    while (end + POINTER_BYTES <= usableSize) {
        unsigned pointer = SqliteFacility::readBe16(page + end);
        if (pointer <= end + POINTER_BYTES || pointer >= usableSize)
            break;
        end += POINTER_BYTES;
    }
    return end;
}

unsigned PageMap::interiorCellsStart(const char *page, unsigned pageNumber) const
{
    // A child page number and a rowid of one to nine bytes.
    const unsigned SHORTEST_CELL = 5;
    const unsigned LONGEST_CELL = 13;
    const unsigned CHILD_BYTES = 4;
    unsigned header = headerOffset(pageNumber);
    unsigned floor = cellPointersEnd(page, pageNumber, usableSize_);
    if (floor == 0)
        return usableSize_;
    unsigned start = std::min<unsigned>(SqliteFacility::readBe16(page + header + 5), usableSize_);
    if (start == 0)
        start = usableSize_;
    // Step down over cells that each end where the next one begins.
    for (bool stepped = true; stepped;) {
        stepped = false;
        for (unsigned size = SHORTEST_CELL; size <= LONGEST_CELL && start >= floor + size; ++size) {
            unsigned at = start - size;
            unsigned child = SqliteFacility::readBe32(page + at);
            long long rowid = 0;
            unsigned consumed = 0;
            if (child >= 2 && child <= pages_
                && SqliteFacility::decodeVarint(reinterpret_cast<const unsigned char *>(page) + at + CHILD_BYTES,
                                                size - CHILD_BYTES, rowid, consumed)
                && consumed == size - CHILD_BYTES) {
                start = at;
                stepped = true;
                break;
            }
        }
    }
    return start;
}

void PageMap::freeblockStarts(const char *page, unsigned pageNumber, unsigned usableSize,
                              std::vector<unsigned> &starts)
{
    const unsigned FREEBLOCK_HEADER = 4;
    starts.clear();
    unsigned end = cellPointersEnd(page, pageNumber, usableSize);
    if (end == 0)
        return;
    unsigned at = SqliteFacility::readBe16(page + headerOffset(pageNumber) + 1);
    // Each freeblock lies after the one before it, so the chain is bounded
    // by the page.
    while (at >= end && at + FREEBLOCK_HEADER <= usableSize) {
        starts.push_back(at);
        unsigned next = SqliteFacility::readBe16(page + at);
        if (next <= at)
            break;
        at = next;
    }
}

void PageMap::liveCells(const char *page, unsigned pageNumber, unsigned usableSize, std::vector<BtreeCell> &cells)
{
    cellsInPointerOrder(page, pageNumber, usableSize, cells);
    std::sort(cells.begin(), cells.end(), [](const BtreeCell &a, const BtreeCell &b) { return a.start < b.start; });
}

const char *PageMap::pageAt(unsigned pageNumber) const
{
    return file_ + static_cast<size_t>(pageNumber - 1) * pageSize_;
}

void PageMap::build(const char *file, unsigned pages, unsigned pageSize, unsigned usableSize,
                    const std::string &tableName, unsigned threads, const std::vector<std::string> &sameShapeTables,
                    const std::vector<std::string> &columnNames)
{
    const unsigned columns = static_cast<unsigned>(columnNames.size());
    file_ = file;
    pages_ = pages;
    pageSize_ = pageSize;
    usableSize_ = usableSize;
    kinds_.assign(static_cast<size_t>(pages) + 1, KIND_UNKNOWN);
    roles_.assign(kinds_.size(), ROLE_NONE);
    chainOf_.assign(kinds_.size(), 0);
    if (pages == 0 || usableSize <= FILE_HEADER_BYTES + INTERIOR_HEADER)
        return;
    markFreelist();
    // Every table's b-tree claims the pages it reaches with a fitting rowid
    // range, a page that the freelist also lists included; a page that two
    // trees claim belongs to neither.
    std::vector<Tree> trees;
    findTrees(tableName, sameShapeTables, trees);
    std::vector<int> owners(kinds_.size(), NO_OWNER);
    std::vector<unsigned> visits(kinds_.size(), 0);
    std::vector<unsigned> schemaPages;
    for (size_t i = 0; i < trees.size(); ++i) {
        if (trees[i].table)
            claimTree(static_cast<int>(i), trees[i], owners, visits, i == 0 ? &schemaPages : nullptr);
    }
    for (unsigned n = 1; n <= pages; ++n) {
        if (owners[n] == NO_OWNER)
            continue;
        roles_[n] = ROLE_BTREE;
        bool carved = owners[n] >= 0 && trees[static_cast<size_t>(owners[n])].carved;
        kinds_[n] = !carved ? KIND_NO_RECORDS : flagOf(pageAt(n), n) == TABLE_LEAF ? KIND_TABLE_LEAF : KIND_TABLE_INTERIOR;
    }
    for (const Tree &tree : trees) {
        if (!tree.table)
            markTree(tree.root, KIND_NO_RECORDS);
    }
    std::vector<Tree> dropped;
    findDroppedTables(schemaPages, tableName, sameShapeTables, columnNames, dropped);
    markDropped(dropped, owners);

    // A table leaf that no tree claims goes to the one table whose open
    // rowid ranges and columns it fits; a carved table that the schema does
    // not name may own any.
    bool named = std::any_of(trees.begin(), trees.end(), [](const Tree &tree) { return tree.carved; });
    if (!named) {
        Tree unnamed;
        unnamed.table = true;
        unnamed.carved = true;
        unnamed.open.push_back({LOWEST_ROWID, HIGHEST_ROWID});
        trees.push_back(unnamed);
    }
    for (Tree &tree : trees) {
        if (tree.carved && tree.columns == 0)
            tree.columns = columns;
    }
    std::vector<unsigned> btreePages;
    std::vector<BtreeCell> cells;
    for (unsigned n = 1; n <= pages; ++n) {
        if (kinds_[n] == KIND_FREE)
            continue;
        uint8_t flag = flagOf(pageAt(n), n);
        if (!isBtreeFlag(flag))
            continue;
        btreePages.push_back(n);
        if (kinds_[n] != KIND_UNKNOWN)
            continue;
        roles_[n] = ROLE_BTREE;
        if (flag == INDEX_LEAF || flag == INDEX_INTERIOR) {
            kinds_[n] = KIND_INDEX;
        } else if (flag == TABLE_LEAF) {
            int fit = fittingTree(trees, n, cells);
            kinds_[n] = fit >= 0 && trees[static_cast<size_t>(fit)].carved ? KIND_TABLE_LEAF : KIND_NO_RECORDS;
        } else {
            kinds_[n] = KIND_NO_RECORDS;
        }
    }
    markCells(btreePages, threads);
}

bool PageMap::endsChain(unsigned pageNumber, unsigned chainStart) const
{
    if (pageNumber >= roles_.size())
        return true;
    Role role = static_cast<Role>(roles_[pageNumber]);
    return role == ROLE_BTREE || role == ROLE_TRUNK || (role == ROLE_CHAIN && chainOf_[pageNumber] != chainStart);
}

bool PageMap::fitsRange(const char *page, unsigned pageNumber, long long low, long long high,
                        std::vector<BtreeCell> &cells) const
{
    uint8_t flag = flagOf(page, pageNumber);
    if (flag == TABLE_LEAF)
        return leafFitsRange(page, pageNumber, low, high, cells);
    if (flag != TABLE_INTERIOR)
        return false;
    cellsInPointerOrder(page, pageNumber, usableSize_, cells);
    if (cells.size() != SqliteFacility::readBe16(page + headerOffset(pageNumber) + 3))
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
    unsigned count = SqliteFacility::readBe16(page + header + 3);
    unsigned pointers = header + LEAF_HEADER;
    if (count == 0)
        return true;
    if (pointers + 2ULL * count > usableSize_)
        return false;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    for (unsigned i : {0u, count - 1}) {
        unsigned start = SqliteFacility::readBe16(page + pointers + 2 * i);
        BtreeCell cell;
        if (start < pointers + 2 * count || start >= usableSize_ || !readCell(bytes, TABLE_LEAF, start, usableSize_, cell))
            return false;
        cells.push_back(cell);
    }
    long long first = cells.front().rowid;
    long long last = cells.back().rowid;
    return (first > low || (low == LOWEST_ROWID && first == LOWEST_ROWID)) && first <= last && last <= high;
}

void PageMap::claimTree(int index, Tree &tree, std::vector<int> &owners, std::vector<unsigned> &visits,
                        std::vector<unsigned> *reached) const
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
        if (n < 1 || n > pages_ || visits[n] == stamp || !fitsRange(pageAt(n), n, slot.low, slot.high, cells)) {
            tree.open.push_back({slot.low, slot.high});
            continue;
        }
        visits[n] = stamp;
        owners[n] = owners[n] == NO_OWNER || owners[n] == index ? index : SHARED;
        if (reached)
            reached->push_back(n);
        const char *page = pageAt(n);
        if (flagOf(page, n) == TABLE_LEAF) {
            if (!cells.empty())
                tree.columns = std::max(tree.columns, columnsOf(page, cells.front()));
            continue;
        }
        long long low = slot.low;
        for (const BtreeCell &cell : cells) {
            pending.push_back({SqliteFacility::readBe32(page + cell.start), low, cell.rowid});
            low = cell.rowid;
        }
        pending.push_back({SqliteFacility::readBe32(page + headerOffset(n) + 8), low, slot.high});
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

int PageMap::fittingTree(const std::vector<Tree> &trees, unsigned pageNumber, std::vector<BtreeCell> &cells) const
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
    int fit = -1;
    // From 1: the schema table's own rows are never carved.
    for (size_t i = 1; i < trees.size(); ++i) {
        const Tree &tree = trees[i];
        if (!tree.table || (tree.columns != 0 && columns != 0 && tree.columns != columns))
            continue;
        bool inRange = std::any_of(tree.open.begin(), tree.open.end(), [&](const std::pair<long long, long long> &range) {
            return cells.empty() || (low > range.first && high <= range.second);
        });
        if (!inRange)
            continue;
        if (fit >= 0)
            return -1;
        fit = static_cast<int>(i);
    }
    return fit;
}

uint64_t PageMap::digest(const char *bytes, size_t length)
{
    const uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    uint64_t hash = length * MULTIPLIER;
    size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        hash = (hash ^ word) * MULTIPLIER;
        hash ^= hash >> 29;
    }
    for (; at < length; ++at)
        hash = (hash ^ static_cast<uint8_t>(bytes[at])) * MULTIPLIER;
    return hash ^ (hash >> 32);
}

bool PageMap::isLiveRecordCopy(const char *bytes, size_t length) const
{
    return std::binary_search(liveDigests_.begin(), liveDigests_.end(), digest(bytes, length));
}

void PageMap::markFreelist()
{
    unsigned trunk = SqliteFacility::readBe32(file_ + FIRST_TRUNK_OFFSET);
    // A trunk holds its successor, a count and that many leaf page numbers.
    unsigned maxLeaves = usableSize_ / 4 - 2;
    while (trunk >= 1 && trunk <= pages_ && kinds_[trunk] != KIND_FREE) {
        kinds_[trunk] = KIND_FREE;
        roles_[trunk] = ROLE_TRUNK;
        const char *page = pageAt(trunk);
        unsigned leaves = std::min(SqliteFacility::readBe32(page + 4), maxLeaves);
        for (unsigned i = 0; i < leaves; ++i) {
            unsigned leaf = SqliteFacility::readBe32(page + 8 + 4 * i);
            if (leaf >= 1 && leaf <= pages_)
                kinds_[leaf] = KIND_FREE;
        }
        trunk = SqliteFacility::readBe32(page);
    }
}

void PageMap::findTrees(const std::string &tableName, const std::vector<std::string> &sameShapeTables,
                        std::vector<Tree> &trees) const
{
    Tree schema;
    schema.root = 1;
    schema.table = true;
    trees.push_back(schema);
    bool tableFound = false;
    // Looked up by lower-case name: an account has tens of thousands of
    // same-shape tables, and the schema a row for each.
    std::unordered_set<std::string> sameShape;
    for (std::string sameShapeName : sameShapeTables) {
        common::StringFacility::toLower(sameShapeName);
        sameShape.insert(std::move(sameShapeName));
    }
    auto carved = [&](std::string name) {
        if (common::StringFacility::caseInsensitiveCompare(name, tableName)) {
            bool first = !tableFound;
            tableFound = true;
            return first;
        }
        common::StringFacility::toLower(name);
        return sameShape.count(name) != 0;
    };
    std::vector<uint8_t> seen(kinds_.size(), 0);
    std::vector<unsigned> pending{1};
    std::vector<BtreeCell> cells;
    while (!pending.empty()) {
        unsigned n = pending.back();
        pending.pop_back();
        if (n < 1 || n > pages_ || seen[n] || kinds_[n] == KIND_FREE)
            continue;
        seen[n] = 1;
        const char *page = pageAt(n);
        uint8_t flag = flagOf(page, n);
        liveCells(page, n, usableSize_, cells);
        if (flag == TABLE_INTERIOR) {
            for (const BtreeCell &cell : cells)
                pending.push_back(SqliteFacility::readBe32(page + cell.start));
            pending.push_back(SqliteFacility::readBe32(page + headerOffset(n) + 8));
            continue;
        }
        if (flag != TABLE_LEAF)
            continue;
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
        for (const BtreeCell &cell : cells) {
            if (cell.recordOffset == 0)
                continue;
            // The record's header, after the cell's payload size and rowid:
            // its size, then one serial type per column.
            long long headerSize = 0;
            unsigned used = 0;
            unsigned at = 0;
            long long types[SCHEMA_COLUMNS] = {0, 0, 0, 0, 0};
            unsigned start = cell.start;
            long long ignored = 0;
            if (!varintAt(bytes, start, cell.end, ignored, used))
                continue;
            start += used;
            if (!varintAt(bytes, start, cell.end, ignored, used))
                continue;
            start += used;
            if (!varintAt(bytes, start, cell.end, headerSize, used) || headerSize < 1)
                continue;
            at = start + used;
            bool readable = true;
            for (unsigned i = 0; i < SCHEMA_COLUMNS && readable; ++i) {
                readable = varintAt(bytes, at, cell.end, types[i], used);
                at += used;
            }
            unsigned long long valueAt = start + static_cast<unsigned long long>(headerSize);
            if (!readable || types[0] < 13 || types[1] < 13 || types[0] % 2 == 0 || types[1] % 2 == 0)
                continue;
            unsigned long long typeLength = (types[0] - 13) / 2;
            unsigned long long nameLength = (types[1] - 13) / 2;
            unsigned long long tableNameLength = 0;
            unsigned long long rootLength = 0;
            if (!SqliteFacility::valueLength(types[2], tableNameLength)
                || !SqliteFacility::valueLength(types[3], rootLength) || types[3] < 1 || types[3] > 6
                || typeLength > usableSize_ || nameLength > usableSize_ || tableNameLength > usableSize_)
                continue;
            unsigned long long rootAt = valueAt + typeLength + nameLength + tableNameLength;
            if (rootAt + rootLength > cell.end)
                continue;
            std::string type(page + valueAt, typeLength);
            std::string name(page + valueAt + typeLength, nameLength);
            unsigned long long root = 0;
            for (unsigned i = 0; i < rootLength; ++i)
                root = (root << 8) | bytes[rootAt + i];
            if (root < 2 || root > pages_)
                continue;
            Tree tree;
            tree.name = name;
            tree.root = static_cast<unsigned>(root);
            tree.table = type == "table";
            tree.carved = tree.table && carved(name);
            trees.push_back(tree);
        }
    }
}

void PageMap::findDroppedTables(const std::vector<unsigned> &schemaPages, const std::string &tableName,
                                const std::vector<std::string> &sameShapeTables,
                                const std::vector<std::string> &columnNames, std::vector<Tree> &dropped) const
{
    // A freed schema record keeps its values and all but its first serial
    // type or two: the cell head that a freeblock header overwrites may
    // reach the type of "table". From the name's serial type on it reads:
    // the name's, the same for tbl_name, the root page's (one to four
    // bytes) and the text's; then the values "table", the name twice, the
    // root page and the CREATE TABLE text.
    const long long MIN_NAME_TYPE = 15; // a name of at least one byte
    const char CREATE[] = "create";
    const unsigned CREATE_BYTES = sizeof CREATE - 1;
    auto named = [&](const std::string &name) {
        if (common::StringFacility::caseInsensitiveCompare(name, tableName))
            return true;
        return std::any_of(sameShapeTables.begin(), sameShapeTables.end(), [&](const std::string &other) {
            return common::StringFacility::caseInsensitiveCompare(name, other);
        });
    };
    std::vector<BtreeCell> cells;
    for (unsigned n : schemaPages) {
        const char *page = pageAt(n);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
        liveCells(page, n, usableSize_, cells);
        size_t cell = 0;
        for (unsigned offset = cellPointersEnd(page, n, usableSize_); offset < usableSize_; ++offset) {
            while (cell < cells.size() && cells[cell].end <= offset)
                ++cell;
            if (cell < cells.size() && cells[cell].start <= offset) {
                offset = cells[cell].end - 1;
                continue;
            }
            if (bytes[offset] < MIN_NAME_TYPE || bytes[offset] % 2 == 0)
                continue;
            long long types[3] = {0, 0, 0}; // name, tbl_name, root page; then the text
            long long textType = 0;
            unsigned at = offset;
            unsigned used = 0;
            bool readable = true;
            for (long long *type : {&types[0], &types[1], &types[2], &textType}) {
                readable = readable && varintAt(bytes, at, usableSize_, *type, used);
                at += readable ? used : 0;
            }
            if (!readable || types[0] < MIN_NAME_TYPE || types[0] % 2 == 0 || types[1] != types[0] || types[2] < 1
                || types[2] > 4 || textType < 13 + 2 * static_cast<long long>(CREATE_BYTES) || textType % 2 == 0)
                continue;
            unsigned long long nameBytes = static_cast<unsigned long long>(types[0] - 13) / 2;
            unsigned long long rootAt = at + 5 + 2 * nameBytes;
            unsigned long long textAt = rootAt + static_cast<unsigned long long>(types[2]);
            if (textAt + CREATE_BYTES > usableSize_ || std::memcmp(page + at, "table", 5) != 0
                || std::memcmp(page + at + 5, page + at + 5 + nameBytes, nameBytes) != 0)
                continue;
            std::string create(page + textAt, CREATE_BYTES);
            if (!common::StringFacility::caseInsensitiveCompare(create, CREATE))
                continue;
            unsigned long long root = 0;
            for (unsigned long long i = rootAt; i < textAt; ++i)
                root = (root << 8) | bytes[i];
            if (root < 2 || root > pages_)
                continue;
            Tree tree;
            tree.name.assign(page + at + 5, nameBytes);
            tree.root = static_cast<unsigned>(root);
            tree.table = true;
            unsigned long long textBytes = static_cast<unsigned long long>(textType - 13) / 2;
            tree.carved = named(tree.name)
                || (!sameShapeTables.empty() && textAt + textBytes <= usableSize_
                    && hasColumns(std::string(page + textAt, textBytes), columnNames));
            dropped.push_back(tree);
        }
    }
}

void PageMap::markDropped(const std::vector<Tree> &dropped, const std::vector<int> &owners)
{
    // Each dropped table reaches, from its old root, the freed pages that no
    // live tree claims. A page that only tables of other names reach holds
    // none of the carved table's rows; what several tables reach stays open.
    const uint8_t CARVED = 1;
    const uint8_t OTHER = 2;
    std::vector<uint8_t> reachedBy(kinds_.size(), 0);
    std::vector<unsigned> seen(kinds_.size(), 0);
    std::vector<unsigned> pending;
    std::vector<BtreeCell> cells;
    unsigned stamp = 0;
    for (const Tree &tree : dropped) {
        ++stamp;
        pending.assign(1, tree.root);
        while (!pending.empty()) {
            unsigned n = pending.back();
            pending.pop_back();
            if (n < 2 || n > pages_ || seen[n] == stamp || kinds_[n] != KIND_FREE || owners[n] != NO_OWNER)
                continue;
            seen[n] = stamp;
            reachedBy[n] |= tree.carved ? CARVED : OTHER;
            const char *page = pageAt(n);
            if (flagOf(page, n) != TABLE_INTERIOR)
                continue;
            liveCells(page, n, usableSize_, cells);
            for (const BtreeCell &cell : cells)
                pending.push_back(SqliteFacility::readBe32(page + cell.start));
            pending.push_back(SqliteFacility::readBe32(page + headerOffset(n) + 8));
        }
    }
    for (size_t n = 1; n < kinds_.size(); ++n) {
        if (reachedBy[n] == OTHER)
            kinds_[n] = KIND_NO_RECORDS;
    }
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
        for (const BtreeCell &cell : cells)
            pending.push_back(SqliteFacility::readBe32(page + cell.start));
        pending.push_back(SqliteFacility::readBe32(page + headerOffset(n) + 8));
    }
}

void PageMap::readCells(const std::vector<unsigned> &btreePages, size_t first, size_t last, CellFacts &facts) const
{
    std::vector<BtreeCell> cells;
    for (size_t i = first; i < last; ++i) {
        unsigned n = btreePages[i];
        const char *page = pageAt(n);
        liveCells(page, n, usableSize_, cells);
        bool carved = kinds_[n] == KIND_TABLE_LEAF;
        for (const BtreeCell &cell : cells) {
            if (cell.firstOverflowPage != 0)
                facts.chains.push_back({cell.firstOverflowPage, cell.overflowBytes});
            if (carved && cell.recordOffset != 0 && cell.recordOffset < cell.recordEnd)
                facts.digests.push_back(digest(page + cell.recordOffset, cell.recordEnd - cell.recordOffset));
        }
    }
}

void PageMap::markCells(const std::vector<unsigned> &btreePages, unsigned threads)
{
    // The cells of every b-tree page are read in slices, one thread each.
    const size_t PAGES_PER_THREAD = 256;
    size_t slices = std::max<size_t>(1, std::min<size_t>(threads, btreePages.size() / PAGES_PER_THREAD));
    std::vector<CellFacts> facts(slices);
    std::vector<std::thread> workers;
    size_t per = btreePages.size() / slices;
    for (size_t i = 1; i < slices; ++i)
        workers.emplace_back([this, &btreePages, &facts, i, per, slices]() {
            readCells(btreePages, i * per, i + 1 == slices ? btreePages.size() : (i + 1) * per, facts[i]);
        });
    readCells(btreePages, 0, slices == 1 ? btreePages.size() : per, facts[0]);
    for (std::thread &worker : workers)
        worker.join();

    const unsigned long long perPage = usableSize_ - 4;
    liveDigests_.clear();
    for (const CellFacts &slice : facts) {
        liveDigests_.insert(liveDigests_.end(), slice.digests.begin(), slice.digests.end());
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
    std::sort(liveDigests_.begin(), liveDigests_.end());
}

} // namespace sqlite
} // namespace quelt
