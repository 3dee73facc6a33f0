#include "carve/LiveRowIndex.h"

#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// Spreads every bit over the whole word (the finaliser of MurmurHash3).
uint64_t spread(uint64_t hash)
{
    const unsigned SHIFT = 33;
    const uint64_t FIRST = 0xFF51AFD7ED558CCDULL;
    const uint64_t SECOND = 0xC4CEB9FE1A85EC53ULL;
    hash = (hash ^ (hash >> SHIFT)) * FIRST;
    hash = (hash ^ (hash >> SHIFT)) * SECOND;
    return hash ^ (hash >> SHIFT);
}

// Digests of the first bytes of a record, for prefixes of growing length:
// eight bytes a step, each prefix finished with its length, the record's
// serial-type bytes and whether it is the whole record. Those of a record of
// a rowid (none: null) start from a digest of the rowid.
class PrefixDigest {
public:
    PrefixDigest(const char *bytes, const long long *rowid)
        : bytes_(bytes), state_(rowid ? spread(static_cast<uint64_t>(*rowid)) : MULTIPLIER)
    {
    }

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
        return spread(((state_ ^ tail) * MULTIPLIER) ^ (shape * SHAPE_MULTIPLIER));
    }

private:
    static constexpr unsigned WORD = 8;
    static constexpr unsigned STIR_SHIFT = 29;
    static constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;
    static constexpr uint64_t SHAPE_MULTIPLIER = 0xD6E8FEB86659FD93ULL;

    const char *bytes_;
    unsigned done_ = 0;
    uint64_t state_;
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

// The prefixes of a live row along which it is placed, shortest first: one
// that ends at each end of its values that ValueEnds gives, then the whole
// row.
class RowPrefixes {
public:
    RowPrefixes(const char *record, unsigned typeBytes, unsigned long long firstValueBytes, unsigned length,
                const long long *rowid)
        : digest_(record, rowid), ends_(record, typeBytes, firstValueBytes, length), typeBytes_(typeBytes),
          length_(length)
    {
    }

    // The next prefix: its end, whether it is the whole row, its key; false
    // past the whole row.
    bool next(unsigned &end, bool &whole, uint64_t &key)
    {
        if (done_)
            return false;
        whole = !ends_.next(end);
        if (whole) {
            end = length_;
            done_ = true;
        }
        key = digest_.key(end, typeBytes_, whole);
        return true;
    }

private:
    PrefixDigest digest_;
    ValueEnds ends_;
    unsigned typeBytes_;
    unsigned length_;
    bool done_ = false;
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

const char *LiveRowIndex::cellOf(uint64_t cell, BtreeCell &read) const
{
    unsigned pageNumber = static_cast<unsigned>((cell >> PAGE_SHIFT) & PAGE_MASK);
    const char *page = pageAt(pageNumber);
    return PageMap::readCell(reinterpret_cast<const unsigned char *>(page), TABLE_LEAF,
                             static_cast<unsigned>(cell & START_MASK), usableSize_, read)
        ? page
        : nullptr;
}

bool LiveRowIndex::readRow(uint64_t cell, Row &row) const
{
    BtreeCell read;
    const char *page = cellOf(cell, read);
    return page && rowOf(page, read, row);
}

bool LiveRowIndex::startsWith(const Row &row, const Prefix &prefix)
{
    return row.typeBytes == prefix.typeBytes && (prefix.whole ? row.length == prefix.end : row.length > prefix.end)
        && (!prefix.rowid || *prefix.rowid == row.rowid) && std::memcmp(row.record, prefix.bytes, prefix.end) == 0;
}

bool LiveRowIndex::copies(const Row &row, const CarvedRecord &record)
{
    return row.typeBytes == record.typeBytes && (record.cut ? row.length >= record.length : row.length == record.length)
        && (!record.rowid || *record.rowid == row.rowid) && std::memcmp(row.record, record.bytes, record.length) == 0;
}

size_t LiveRowIndex::find(uint64_t key, const Prefix &prefix, Row &row, bool &found, unsigned &compared) const
{
    return tableOf(prefix.rowid).find(
        key,
        [&](uint64_t cell) {
            ++compared;
            return readRow(cell, row) && startsWith(row, prefix);
        },
        found);
}

bool LiveRowIndex::place(uint64_t key, const Prefix &prefix, uint64_t cell)
{
    Row other;
    bool found = false;
    unsigned compared = 0;
    size_t at = find(key, prefix, other, found, compared);
    if (!found)
        tableOf(prefix.rowid).put(at, key, cell);
    return !found;
}

void LiveRowIndex::placeRow(const Row &row, unsigned long long firstValueBytes, const long long *rowid, uint64_t cell)
{
    RowPrefixes prefixes(row.record, row.typeBytes, firstValueBytes, row.length, rowid);
    unsigned end = 0;
    bool whole = false;
    uint64_t key = 0;
    while (prefixes.next(end, whole, key)) {
        if (place(key, {row.record, row.typeBytes, end, whole, rowid}, cell))
            return;
    }
}

bool LiveRowIndex::add(uint64_t cell, RowOfRowid &later)
{
    BtreeCell live;
    Row row;
    const char *page = ((cell >> PAGE_SHIFT) & ~PAGE_MASK) == 0 ? cellOf(cell, live) : nullptr;
    if (!page || !rowOf(page, live, row))
        return false;
    // A row whose head does not give its first value's bytes is reached by
    // its whole record only.
    later = {row, firstValueBytes(page, live, row.length), cell};
    unsigned end = 0;
    bool whole = false;
    uint64_t key = 0;
    RowPrefixes(row.record, row.typeBytes, later.firstValueBytes, row.length, &later.row.rowid).next(end, whole, key);
    byRowid_.prefetch(key);
    placeRow(row, later.firstValueBytes, nullptr, cell);
    return true;
}

void LiveRowIndex::placeAmongItsRowid(const RowOfRowid &later)
{
    placeRow(later.row, later.firstValueBytes, &later.row.rowid, later.cell);
}

void LiveRowIndex::build(const char *file, unsigned pageSize, unsigned usableSize,
                         std::vector<std::vector<uint64_t>> &cells)
{
    file_ = file;
    pageSize_ = pageSize;
    usableSize_ = usableSize;
    size_t rows = 0;
    for (const std::vector<uint64_t> &list : cells)
        rows += list.size();
    byPrefix_.reserve(rows);
    byRowid_.reserve(rows);
    RowOfRowid waiting[ROWS_AHEAD];
    size_t added = 0;
    for (std::vector<uint64_t> &list : cells) {
        for (uint64_t cell : list) {
            RowOfRowid later;
            if (!add(cell, later))
                continue;
            RowOfRowid &oldest = waiting[added++ % ROWS_AHEAD];
            if (added > ROWS_AHEAD)
                placeAmongItsRowid(oldest);
            oldest = later;
        }
        std::vector<uint64_t>().swap(list);
    }
    for (size_t i = added > ROWS_AHEAD ? added - ROWS_AHEAD : 0; i < added; ++i)
        placeAmongItsRowid(waiting[i % ROWS_AHEAD]);
}

bool LiveRowIndex::copiesRow(const CarvedRecord &record, unsigned &compared) const
{
    if (tableOf(record.rowid).empty())
        return false;
    PrefixDigest digest(record.bytes, record.rowid);
    ValueEnds ends(record.bytes, record.typeBytes, record.firstValueBytes, record.length);
    Row row;
    bool found = false;
    for (unsigned end = 0; ends.next(end);) {
        find(digest.key(end, record.typeBytes, false), {record.bytes, record.typeBytes, end, false, record.rowid}, row,
             found, compared);
        if (!found)
            return false;
        if (copies(row, record))
            return true;
    }
    // A row that ends where the record does, or for a cut one, a longer one
    // that it begins.
    find(digest.key(record.length, record.typeBytes, true),
         {record.bytes, record.typeBytes, record.length, true, record.rowid}, row, found, compared);
    if (found || !record.cut)
        return found;
    find(digest.key(record.length, record.typeBytes, false),
         {record.bytes, record.typeBytes, record.length, false, record.rowid}, row, found, compared);
    return found;
}

bool LiveRowIndex::holdsCopy(const CarvedRecord &record, unsigned *compared) const
{
    unsigned rows = 0;
    bool copy = record.length >= record.typeBytes && (!record.cut || record.length - record.typeBytes >= KEY_VALUE_BYTES)
        && copiesRow(record, rows);
    if (compared)
        *compared = rows;
    return copy;
}

} // namespace sqlite
} // namespace quelt
