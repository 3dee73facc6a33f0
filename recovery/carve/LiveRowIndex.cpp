#include "carve/LiveRowIndex.h"

#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// Digests of the first bytes of a record, for prefixes of growing length:
// eight bytes a step, each prefix finished with its length, the record's
// serial-type bytes and whether it is the whole record.
class PrefixDigest {
public:
    explicit PrefixDigest(const char *bytes) : bytes_(bytes) {}

    // The key of the first `end` bytes; ends asked for never shrink.
    uint64_t key(unsigned end, unsigned typeBytes, bool whole)
    {
        for (; done_ + WORD <= end; done_ += WORD) {
            uint64_t word;
            std::memcpy(&word, bytes_ + done_, WORD);
            state_ = (state_ ^ word) * MULTIPLIER;
            state_ ^= state_ >> STIR_SHIFT;
        }
        uint64_t tail = 0;
        std::memcpy(&tail, bytes_ + done_, end - done_);
        uint64_t shape = (static_cast<uint64_t>(end) << 32) | (static_cast<uint64_t>(typeBytes) << 1) | (whole ? 1 : 0);
        return finish(((state_ ^ tail) * MULTIPLIER) ^ (shape * SHAPE_MULTIPLIER));
    }

private:
    static constexpr unsigned WORD = 8;
    static constexpr unsigned STIR_SHIFT = 29;
    static constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    static constexpr uint64_t SHAPE_MULTIPLIER = 0xD6E8FEB86659FD93ULL;

    // Spreads every bit over the whole word (the finaliser of MurmurHash3).
    static uint64_t finish(uint64_t hash)
    {
        const unsigned SHIFT = 33;
        const uint64_t FIRST = 0xFF51AFD7ED558CCDULL;
        const uint64_t SECOND = 0xC4CEB9FE1A85EC53ULL;
        hash = (hash ^ (hash >> SHIFT)) * FIRST;
        hash = (hash ^ (hash >> SHIFT)) * SECOND;
        return hash ^ (hash >> SHIFT);
    }

    const char *bytes_;
    unsigned done_ = 0;
    uint64_t state_ = MULTIPLIER;
};

// Where the values of a record end, one after another from its first
// column's: those past KEY_VALUE_BYTES value bytes and before `end`, each
// once and ascending. They end early at a serial type that gives no length.
class ValueEnds {
public:
    ValueEnds(const char *record, unsigned typeBytes, unsigned long long firstValueBytes, unsigned end)
        : record_(reinterpret_cast<const unsigned char *>(record)), typeBytes_(typeBytes), end_(end),
          at_(typeBytes + firstValueBytes)
    {
    }

    bool next(unsigned &position)
    {
        while (at_ < end_) {
            unsigned long long current = at_;
            step();
            if (current >= typeBytes_ + LiveRowIndex::KEY_VALUE_BYTES && current > last_) {
                last_ = static_cast<unsigned>(current);
                position = last_;
                return true;
            }
        }
        return false;
    }

private:
    // On to the end of the next value.
    void step()
    {
        long long type = 0;
        unsigned consumed = 0;
        unsigned long long bytes = 0;
        if (typeAt_ < typeBytes_ && SqliteFacility::decodeVarint(record_ + typeAt_, typeBytes_ - typeAt_, type, consumed)
            && SqliteFacility::valueLength(type, bytes)) {
            typeAt_ += consumed;
            at_ += bytes;
        } else {
            at_ = end_;
        }
    }

    const unsigned char *record_;
    unsigned typeBytes_;
    unsigned end_;
    unsigned long long at_;
    unsigned typeAt_ = 0;
    unsigned last_ = 0;
};

// The bytes of the first value of a live table-leaf cell, by its first
// serial type, the last varint of its head; `none` when the head does not
// read so.
unsigned long long firstValueBytes(const char *page, const BtreeCell &cell, unsigned long long none)
{
    // Payload size, rowid, header size, first serial type.
    const unsigned HEAD_VARINTS = 4;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    unsigned at = cell.start;
    long long value = 0;
    for (unsigned i = 0; i < HEAD_VARINTS; ++i) {
        unsigned consumed = 0;
        if (at >= cell.recordOffset
            || !SqliteFacility::decodeVarint(bytes + at, cell.recordOffset - at, value, consumed))
            return none;
        at += consumed;
    }
    unsigned long long length = 0;
    return at == cell.recordOffset && SqliteFacility::valueLength(value, length) ? length : none;
}

} // namespace

const char *LiveRowIndex::pageAt(unsigned pageNumber) const
{
    return file_ + static_cast<size_t>(pageNumber - 1) * pageSize_;
}

bool LiveRowIndex::rowOf(const char *page, const BtreeCell &cell, Row &row)
{
    if (cell.recordOffset == 0 || cell.headerEnd < cell.recordOffset || cell.recordEnd < cell.headerEnd)
        return false;
    row.record = page + cell.recordOffset;
    row.typeBytes = cell.headerEnd - cell.recordOffset;
    row.length = cell.recordEnd - cell.recordOffset;
    row.rowid = cell.rowid;
    return true;
}

const char *LiveRowIndex::cellOf(uint64_t slot, BtreeCell &cell) const
{
    unsigned pageNumber = static_cast<unsigned>((slot >> PAGE_SHIFT) & PAGE_MASK);
    const char *page = pageAt(pageNumber);
    return PageMap::readCell(reinterpret_cast<const unsigned char *>(page), TABLE_LEAF,
                             static_cast<unsigned>(slot & START_MASK), usableSize_, cell)
        ? page
        : nullptr;
}

bool LiveRowIndex::readRow(uint64_t slot, Row &row) const
{
    BtreeCell cell;
    const char *page = cellOf(slot, cell);
    return page && rowOf(page, cell, row);
}

bool LiveRowIndex::startsWith(const Row &row, const Prefix &prefix)
{
    return row.typeBytes == prefix.typeBytes && (prefix.whole ? row.length == prefix.end : row.length > prefix.end)
        && std::memcmp(row.record, prefix.bytes, prefix.end) == 0;
}

bool LiveRowIndex::copies(const Row &row, const CarvedRecord &record)
{
    return row.typeBytes == record.typeBytes && (record.cut ? row.length >= record.length : row.length == record.length)
        && (!record.rowid || *record.rowid == row.rowid) && std::memcmp(row.record, record.bytes, record.length) == 0;
}

size_t LiveRowIndex::find(uint64_t key, const Prefix &prefix, Row &row, bool &found, unsigned &compared) const
{
    const uint64_t tag = key >> TAG_SHIFT;
    // Far fewer entries than slots: the probe meets an empty slot.
    size_t at = static_cast<size_t>(((key & LOW_BITS) * slots_.size()) >> LOW_BITS_SHIFT);
    for (; slots_[at] != 0; at = at + 1 == slots_.size() ? 0 : at + 1) {
        if ((slots_[at] >> TAG_SHIFT) != tag)
            continue;
        ++compared;
        if (readRow(slots_[at], row) && startsWith(row, prefix)) {
            found = true;
            return at;
        }
    }
    found = false;
    return at;
}

bool LiveRowIndex::place(uint64_t key, const Prefix &prefix, uint64_t cell)
{
    Row other;
    bool found = false;
    unsigned compared = 0;
    size_t at = find(key, prefix, other, found, compared);
    if (!found)
        slots_[at] = ((key >> TAG_SHIFT) << TAG_SHIFT) | cell;
    return !found;
}

void LiveRowIndex::add(uint64_t cell)
{
    BtreeCell live;
    Row row;
    const char *page = ((cell >> PAGE_SHIFT) & ~PAGE_MASK) == 0 ? cellOf(cell, live) : nullptr;
    if (!page || !rowOf(page, live, row))
        return;
    PrefixDigest digest(row.record);
    // A row whose head does not give its first value's bytes is reached by
    // its whole record only.
    ValueEnds ends(row.record, row.typeBytes, firstValueBytes(page, live, row.length), row.length);
    for (unsigned end = 0; ends.next(end);) {
        if (place(digest.key(end, row.typeBytes, false), {row.record, row.typeBytes, end, false}, cell))
            return;
    }
    place(digest.key(row.length, row.typeBytes, true), {row.record, row.typeBytes, row.length, true}, cell);
}

void LiveRowIndex::build(const char *file, unsigned pageSize, unsigned usableSize,
                         std::vector<std::vector<uint64_t>> &cells, std::vector<Leaf> leaves)
{
    file_ = file;
    pageSize_ = pageSize;
    usableSize_ = usableSize;
    size_t rows = 0;
    for (const std::vector<uint64_t> &list : cells)
        rows += list.size();
    // One entry a row at most, and five slots for every four rows: a probe
    // meets an empty slot within a few steps, most of them in one cache line.
    slots_.assign(rows == 0 ? 0 : rows + rows / SPARE_SLOTS + 1, 0);
    for (std::vector<uint64_t> &list : cells) {
        for (uint64_t cell : list)
            add(cell);
        std::vector<uint64_t>().swap(list);
    }
    std::sort(leaves.begin(), leaves.end(), [](const Leaf &a, const Leaf &b) { return a.low < b.low; });
    for (size_t i = 1; i < leaves.size(); ++i)
        leaves[i].high = std::max(leaves[i].high, leaves[i - 1].high);
    leaves_ = std::move(leaves);
}

bool LiveRowIndex::rowOfRowid(unsigned pageNumber, long long rowid, Row &row) const
{
    // The leaf's cell pointers hold: its rowids ascend in pointer order.
    const char *page = pageAt(pageNumber);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    const unsigned pointers = headerOffset(pageNumber) + LEAF_HEADER;
    unsigned low = 0;
    unsigned high = std::min<unsigned>(SqliteFacility::readBe16(page + headerOffset(pageNumber) + CELL_COUNT),
                                       (usableSize_ - pointers) / CELL_POINTER_BYTES);
    BtreeCell cell;
    while (low < high) {
        unsigned middle = low + (high - low) / 2;
        unsigned start = SqliteFacility::readBe16(page + pointers + CELL_POINTER_BYTES * middle);
        if (!PageMap::readCell(bytes, TABLE_LEAF, start, usableSize_, cell))
            return false;
        if (cell.rowid == rowid)
            return rowOf(page, cell, row);
        if (cell.rowid < rowid)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

bool LiveRowIndex::copiesRowOfRowid(const CarvedRecord &record, unsigned &compared) const
{
    const long long rowid = *record.rowid;
    auto after = std::upper_bound(leaves_.begin(), leaves_.end(), rowid,
                                  [](long long value, const Leaf &leaf) { return value < leaf.low; });
    Row row;
    for (size_t i = static_cast<size_t>(after - leaves_.begin()); i > 0 && leaves_[i - 1].high >= rowid; --i) {
        if (!rowOfRowid(leaves_[i - 1].page, rowid, row))
            continue;
        ++compared;
        if (copies(row, record))
            return true;
    }
    return false;
}

bool LiveRowIndex::copiesRowAlike(const CarvedRecord &record, unsigned &compared) const
{
    if (slots_.empty())
        return false;
    PrefixDigest digest(record.bytes);
    ValueEnds ends(record.bytes, record.typeBytes, record.firstValueBytes, record.length);
    Row row;
    bool found = false;
    for (unsigned end = 0; ends.next(end);) {
        find(digest.key(end, record.typeBytes, false), {record.bytes, record.typeBytes, end, false}, row, found,
             compared);
        if (!found)
            return false;
        if (copies(row, record))
            return true;
    }
    // A row that ends where the record does, or for a cut one, a longer one
    // that it begins.
    find(digest.key(record.length, record.typeBytes, true), {record.bytes, record.typeBytes, record.length, true}, row,
         found, compared);
    if (found || !record.cut)
        return found;
    find(digest.key(record.length, record.typeBytes, false), {record.bytes, record.typeBytes, record.length, false},
         row, found, compared);
    return found;
}

bool LiveRowIndex::holdsCopy(const CarvedRecord &record, unsigned *compared) const
{
    unsigned rows = 0;
    bool copy = record.length >= record.typeBytes && (!record.cut || record.length - record.typeBytes >= KEY_VALUE_BYTES)
        && (record.rowid ? copiesRowOfRowid(record, rows) : copiesRowAlike(record, rows));
    if (compared)
        *compared = rows;
    return copy;
}

} // namespace sqlite
} // namespace quelt
