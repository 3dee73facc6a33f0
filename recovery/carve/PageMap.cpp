#include "carve/PageMap.h"

#include "carve/SqliteFacility.h"
#include "common/StringFacility.h"

#include <algorithm>
#include <cstring>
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
        return true;
    }
    if (!varintAt(page, at, usable, value, bytes) || value < 0)
        return false;
    unsigned long long payload = static_cast<unsigned long long>(value);
    at += bytes;
    if (flag == TABLE_LEAF) {
        if (!varintAt(page, at, usable, value, bytes))
            return false;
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
    std::sort(cells.begin(), cells.end(), [](const BtreeCell &a, const BtreeCell &b) { return a.start < b.start; });
}

const char *PageMap::pageAt(unsigned pageNumber) const
{
    return file_ + static_cast<size_t>(pageNumber - 1) * pageSize_;
}

void PageMap::build(const char *file, unsigned pages, unsigned pageSize, unsigned usableSize,
                    const std::string &tableName, unsigned threads, const std::vector<std::string> &sameShapeTables)
{
    file_ = file;
    pages_ = pages;
    pageSize_ = pageSize;
    usableSize_ = usableSize;
    kinds_.assign(static_cast<size_t>(pages) + 1, KIND_UNKNOWN);
    if (pages == 0 || usableSize <= FILE_HEADER_BYTES + INTERIOR_HEADER)
        return;
    markFreelist();
    // The carved table's b-tree first, then every other b-tree of the schema
    // (the schema table's own included); a table leaf that no b-tree reaches
    // is taken for the carved table's.
    std::vector<unsigned> own;
    std::vector<unsigned> others{1};
    findRoots(tableName, sameShapeTables, own, others);
    for (unsigned root : own)
        markTree(root, KIND_TABLE_LEAF);
    for (unsigned other : others)
        markTree(other, KIND_NO_RECORDS);
    std::vector<unsigned> btreePages;
    for (unsigned n = 1; n <= pages; ++n) {
        if (kinds_[n] == KIND_FREE)
            continue;
        uint8_t flag = flagOf(pageAt(n), n);
        if (!isBtreeFlag(flag))
            continue;
        btreePages.push_back(n);
        if (kinds_[n] != KIND_UNKNOWN)
            continue;
        if (flag == INDEX_LEAF || flag == INDEX_INTERIOR)
            kinds_[n] = KIND_INDEX;
        else if (flag == TABLE_LEAF)
            kinds_[n] = KIND_TABLE_LEAF;
        else
            kinds_[n] = KIND_NO_RECORDS;
    }
    markCells(btreePages, threads);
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

void PageMap::findRoots(const std::string &tableName, const std::vector<std::string> &sameShapeTables,
                        std::vector<unsigned> &own, std::vector<unsigned> &others) const
{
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
            if (type == "table" && carved(name))
                own.push_back(static_cast<unsigned>(root));
            else
                others.push_back(static_cast<unsigned>(root));
        }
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
                left = left > perPage ? left - perPage : 0;
                q = SqliteFacility::readBe32(pageAt(q));
            }
        }
    }
    std::sort(liveDigests_.begin(), liveDigests_.end());
}

} // namespace sqlite
} // namespace quelt
