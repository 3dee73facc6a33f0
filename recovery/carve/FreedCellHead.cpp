#include "carve/FreedCellHead.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "schema/Field.h"

#include <algorithm>
#include <vector>

// A table b-tree leaf cell, as SQLite writes it:
//
//   payload size    varint
//   rowid           varint
//   record header   header size varint (counting itself), then one serial
//                   type varint per column
//   record values   as the serial types size them
//   overflow page   4-byte big-endian page number, only when the payload
//                   does not fit on the page
//
// Deleting a cell makes it a freeblock (or part of one), whose first four
// bytes are overwritten by the freeblock header:
//
//   next freeblock  2-byte big-endian page offset; 0 on the last one
//   size            2-byte big-endian bytes of the freeblock, header included
//
// That takes the payload size, the rowid and often the header size and the
// first serial type; the rest of the cell stays until the space is reused.

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

const uint8_t INTEGER = schema::Field::INTEGER;
const uint8_t REAL = schema::Field::REAL;
const uint8_t TEXT = schema::Field::TEXT;
const uint8_t BLOB = schema::Field::BLOB;

// The serial types that a column of this affinity stores in `bytes` value
// bytes, most likely first; count of them in types.
unsigned typesOfLength(uint8_t affinity, unsigned long long bytes, long long types[4])
{
    static const unsigned long long INTEGER_BYTES[] = {1, 2, 3, 4, 6, 8};
    unsigned count = 0;
    if (bytes == 0) {
        types[count++] = 0;
        if (affinity == TEXT)
            types[count++] = 13;
        else if (affinity == BLOB)
            types[count++] = 12;
        else {
            types[count++] = 8;
            types[count++] = 9;
        }
        return count;
    }
    if (affinity == TEXT || affinity == BLOB) {
        types[count++] = static_cast<long long>(2 * bytes) + (affinity == TEXT ? 13 : 12);
        return count;
    }
    // A REAL column stores integral values as integers.
    if (bytes == 8 && affinity != INTEGER)
        types[count++] = 7;
    for (unsigned i = 0; i < 6; ++i) {
        if (INTEGER_BYTES[i] == bytes && !(bytes == 8 && affinity == REAL))
            types[count++] = i + 1;
    }
    return count;
}

// Byte i of the length-byte varint of a value below 2^56.
unsigned char varintByte(unsigned long long value, unsigned length, unsigned i)
{
    return static_cast<unsigned char>(((value >> (7 * (length - 1 - i))) & 0x7F) | (i + 1 < length ? 0x80 : 0));
}


// The end of the intact cell of `columns` columns that starts at `at` and
// ends by limit (payload size, rowid, a header whose serial types add up to
// the payload size), or 0.
unsigned long long intactCellEnd(const unsigned char *page, unsigned long long at, unsigned long long limit,
                                 unsigned columns)
{
    long long payload = 0, rowid = 0, headerSize = 0, type = 0;
    unsigned bytes = 0;
    if (at >= limit || !SqliteFacility::decodeVarint(page + at, static_cast<unsigned>(limit - at), payload, bytes))
        return 0;
    unsigned long long cursor = at + bytes;
    if (cursor >= limit || !SqliteFacility::decodeVarint(page + cursor, static_cast<unsigned>(limit - cursor), rowid, bytes))
        return 0;
    unsigned long long header = cursor + bytes;
    if (header >= limit
        || !SqliteFacility::decodeVarint(page + header, static_cast<unsigned>(limit - header), headerSize, bytes)
        || headerSize <= columns || payload < headerSize || static_cast<unsigned long long>(payload) > limit - header)
        return 0;
    unsigned long long values = 0;
    unsigned types = 0;
    const unsigned long long valueBytes = static_cast<unsigned long long>(payload - headerSize);
    for (unsigned long long typeAt = header + bytes; typeAt < header + headerSize; typeAt += bytes) {
        unsigned long long length = 0;
        if (++types > columns
            || !SqliteFacility::decodeVarint(page + typeAt, static_cast<unsigned>(header + headerSize - typeAt), type, bytes)
            || !SqliteFacility::valueLength(type, length))
            return 0;
        values += length;
        // Most bytes read as a header only until their values outgrow it.
        if (values > valueBytes)
            return 0;
    }
    bool whole = types == columns
        && static_cast<unsigned long long>(payload) == static_cast<unsigned long long>(headerSize) + values;
    return whole ? header + static_cast<unsigned long long>(payload) : 0;
}

// The bytes from `from` to `to` that the freeblock header left of a cell
// head must read as the varints settled for it: the payload size from the
// cell's start to rowidAt, a rowid up to headerAt, then the header size. Of
// a rowid's bytes all but the last carry the top bit; the ninth byte of a
// nine-byte one (a negative rowid's) is a whole byte of its value.
bool survivorsMatch(const unsigned char *page, unsigned from, unsigned to, unsigned long long payload,
                    unsigned rowidAt, unsigned headerAt, unsigned long long headerSize, unsigned headerBytes)
{
    const unsigned LONGEST_VARINT = 9;
    unsigned start = rowidAt - SqliteFacility::varintLength(payload);
    for (unsigned at = from; at < to; ++at) {
        bool matches = true;
        if (at < rowidAt)
            matches = page[at] == varintByte(payload, rowidAt - start, at - start);
        else if (at + 1 == headerAt && headerAt - rowidAt == LONGEST_VARINT)
            matches = true;
        else if (at < headerAt)
            matches = ((page[at] & 0x80) != 0) == (at + 1 < headerAt);
        else if (at < headerAt + headerBytes)
            matches = page[at] == varintByte(headerSize, headerBytes, at - headerAt);
        if (!matches)
            return false;
    }
    return true;
}

// Where the intact cell that starts at each offset of one page ends (0: no
// cell starts there), found as the offsets are asked for. One per thread:
// the seekers ask about the same page again and again.
struct IntactCellEnds {
    const unsigned char *page = nullptr;
    unsigned columns = 0;
    // An end is known where its stamp is the page's: a new page takes a new
    // stamp instead of clearing every end.
    uint32_t stamp = 0;
    std::vector<uint32_t> stamps;
    std::vector<uint32_t> ends;

    unsigned long long endAt(const unsigned char *of, unsigned long long at, unsigned usable, unsigned columnCount)
    {
        if (page != of || ends.size() != usable || columns != columnCount) {
            page = of;
            columns = columnCount;
            if (ends.size() != usable || ++stamp == 0) {
                stamps.assign(usable, 0);
                ends.assign(usable, 0);
                stamp = 1;
            }
        }
        if (stamps[at] != stamp) {
            stamps[at] = stamp;
            ends[at] = static_cast<uint32_t>(intactCellEnd(of, at, usable, columnCount));
        }
        return ends[at];
    }
};

thread_local IntactCellEnds intactCellEnds;

// The first serial type that every cell a table leaf's pointers name gives,
// where they all agree (two at least), else -1; read once per page.
struct AgreedFirstType {
    const unsigned char *page = nullptr;
    long long type = -1;

    long long of(const unsigned char *leaf, unsigned usable)
    {
        if (page == leaf)
            return type;
        page = leaf;
        type = -1;
        const unsigned count = (leaf[CELL_COUNT] << 8) | leaf[CELL_COUNT + 1];
        if (leaf[0] != TABLE_LEAF || count < 2 || LEAF_HEADER + CELL_POINTER_BYTES * count > usable)
            return type;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned at = (leaf[LEAF_HEADER + CELL_POINTER_BYTES * i] << 8) | leaf[LEAF_HEADER + CELL_POINTER_BYTES * i + 1];
            long long value = 0;
            long long first = 0;
            unsigned used = 0;
            unsigned next = at;
            // Payload size, rowid and header size, then the first type.
            for (int field = 0; field < 4; ++field) {
                if (next >= usable || !SqliteFacility::decodeVarint(leaf + next, usable - next, value, used)) {
                    type = -1;
                    return type;
                }
                next += used;
            }
            first = value;
            if (i > 0 && first != type) {
                type = -1;
                return type;
            }
            type = first;
        }
        return type;
    }
};

thread_local AgreedFirstType agreedFirstType;

} // namespace

FreedCellHead::FreedCellHead(const FieldTypeInspector &firstColumn, bool firstOnlyNull, unsigned columns,
                             const LocalPayload &local, const DeletedCellStarts *nextCells)
    : firstColumn_(firstColumn), firstOnlyNull_(firstOnlyNull), columns_(columns), local_(local),
      nextCells_(nextCells)
{
}

void FreedCellHead::beginPage()
{
    intactCellEnds.page = nullptr;
    agreedFirstType.page = nullptr;
}

bool FreedCellHead::intactCellAt(const unsigned char *page, unsigned at, unsigned usableSize, unsigned columns)
{
    // Asked once per byte of a record: cheaper read than looked up.
    return at < usableSize && intactCellEnd(page, at, usableSize, columns) != 0;
}

// Whether the four bytes at `at` are the stale freeblock header of a freed
// cell merged into the freeblock that ends at blockEnd. Its size is the one
// it had before later neighbours merged in: it ends at the block's end, at
// a freed cell left whole, or at the next stale header of such a run.
bool FreedCellHead::staleHeaderRun(const unsigned char *page, unsigned long long at, unsigned blockEnd) const
{
    // Each step moves on by at least a header, so the walk ends by blockEnd.
    while (at + FREEBLOCK_HEADER <= blockEnd) {
        unsigned size = (page[at + FREEBLOCK_SIZE] << 8) | page[at + FREEBLOCK_SIZE + 1];
        if (size < FREEBLOCK_HEADER || at + size > blockEnd)
            return false;
        at += size;
        if (at == blockEnd || intactCellEnds.endAt(page, at, local_.usableSize, columns_) != 0)
            return true;
    }
    return false;
}

// A freed cell merged into the freeblock of the cell before it is followed
// in that freeblock by the next freed cell: one with its own stale
// freeblock header or one whose head is left whole. The first such cell start from `from`
// on, up to `from + longest`, or 0.
unsigned long long FreedCellHead::mergedCellEnd(const unsigned char *page, unsigned long long from,
                                                unsigned long long longest, unsigned blockEnd) const
{
    for (unsigned long long at = from; at <= from + longest && at + FREEBLOCK_HEADER <= blockEnd; ++at) {
        if (staleHeaderRun(page, at, blockEnd))
            return at;
        // A whole head: the cell may run past the block, a newer cell having
        // taken the block's tail.
        if (intactCellEnds.endAt(page, at, local_.usableSize, columns_) != 0)
            return at;
    }
    return 0;
}

unsigned FreedCellHead::firstTypesEndingAt(unsigned long long end, unsigned long long least, long long types[4],
                                           unsigned long long &bytes) const
{
    bytes = end - least;
    long long all[4];
    unsigned found = typesOfLength(firstColumn_.getTypeAffinity(), bytes, all);
    unsigned count = 0;
    for (unsigned i = 0; i < found; ++i) {
        if (firstColumn_.inspect(all[i]))
            types[count++] = all[i];
    }
    return count;
}

// A freed cell merged into the freeblock before it may also be followed by
// one whose stale header the block no longer bears out, a newer cell having
// taken the block's tail: the first start of a deleted cell of the table
// from `from` on, up to `from + longest`, or 0.
unsigned long long FreedCellHead::nextDeletedCell(const unsigned char *page, unsigned long long from,
                                                  unsigned long long longest, unsigned blockEnd) const
{
    for (unsigned long long at = from; nextCells_ && at <= from + longest && at + FREEBLOCK_HEADER <= blockEnd; ++at) {
        // Its stale freeblock header first, of a block that holds more than
        // the header.
        if (freeblockEnd(page, static_cast<unsigned>(at), local_.usableSize, FREEBLOCK_HEADER + 1) != 0
            && nextCells_->deletedCellStartsAt(page, static_cast<unsigned>(at)))
            return at;
    }
    return 0;
}

// The first serial type when the varint that ends at offset, and the
// header size before it, lie from `from` on (so that the header size is
// checked against the serial types read) and the first column takes it.
// Without headerSizeToo only the serial type must lie from `from` on.
bool FreedCellHead::survivingType(const unsigned char *page, unsigned from, unsigned offset, long long &type,
                                  unsigned long long &bytes, bool headerSizeToo) const
{
    const unsigned LONGEST_VARINT = 9;
    unsigned least = headerSizeToo ? from + 1 : from; // where the serial type may begin
    if (offset <= least || (page[offset - 1] & 0x80) != 0)
        return false;
    unsigned begin = offset - 1;
    while (begin > least && offset - begin < LONGEST_VARINT && (page[begin - 1] & 0x80) != 0)
        --begin;
    if ((headerSizeToo || begin > least) && (page[begin - 1] & 0x80) != 0)
        return false;
    unsigned consumed = 0;
    return SqliteFacility::decodeVarint(page + begin, offset - begin, type, consumed) && consumed == offset - begin
        && firstColumn_.inspect(type) && SqliteFacility::valueLength(type, bytes);
}

bool FreedCellHead::pageFirstType(const unsigned char *page, long long &type, unsigned long long &bytes) const
{
    const long long agreed = agreedFirstType.of(page, local_.usableSize);
    if (agreed < 0 || !firstColumn_.inspect(agreed) || !SqliteFacility::valueLength(agreed, bytes))
        return false;
    type = agreed;
    return true;
}

bool FreedCellHead::typeBeforeFragment(const unsigned char *page, unsigned from, unsigned offset,
                                       unsigned long long least, unsigned long long end, long long &type,
                                       unsigned long long &bytes) const
{
    // The cell was placed in a run a fragment longer than itself: the first
    // serial type, whose header size the freeblock header took, sizes a
    // value that ends the cell up to a fragment before where the next cell
    // or the block ends.
    return survivingType(page, from, offset, type, bytes, false) && least + bytes < end
        && end - (least + bytes) <= LONGEST_FRAGMENT;
}

// A deleted cell's first four bytes hold the freeblock's next offset and
// size; the size is the old cell's (unless free space next to it was merged
// in). headBytes is the guessed length of the cell's varints before the
// second serial type: payload size, rowid, header size and first type.
bool FreedCellHead::tryHead(const unsigned char *page, unsigned offset, unsigned headBytes,
                            unsigned serialTypeBytes, unsigned long long sum, RecordSkippedHead &head,
                            FirstColumn &first) const
{
    if (offset < headBytes + LEAF_HEADER)
        return false;
    unsigned start = offset - headBytes;
    unsigned blockEnd = freeblockEnd(page, start, local_.usableSize, headBytes + serialTypeBytes);
    if (blockEnd == 0)
        return false;
    long long types[4];
    unsigned count = 0;
    unsigned long long bytes = 0;
    // The first value's size is known from its column, or from its serial
    // type where that survives the freeblock header.
    bool sized = firstOnlyNull_ || survivingType(page, start + FREEBLOCK_HEADER, offset, types[0], bytes);
    if (firstOnlyNull_) {
        types[count++] = 0;
    } else if (sized) {
        ++count;
    } else {
        // The first value ends where the other values begin, which is fixed
        // by where the cell ends: at the freeblock's end, or where the stale
        // header of a freed cell merged into the freeblock begins.
        unsigned long long least = offset + serialTypeBytes + sum;
        uint8_t affinity = firstColumn_.getTypeAffinity();
        // A number takes at most 8 bytes.
        unsigned long long longest = affinity == TEXT || affinity == BLOB ? blockEnd : 8;
        unsigned long long end = mergedCellEnd(page, least, longest, blockEnd);
        if (end == 0)
            end = blockEnd;
        long long kept = 0;
        unsigned long long keptBytes = 0;
        if (end >= least && typeBeforeFragment(page, start + FREEBLOCK_HEADER, offset, least, end, kept, keptBytes)) {
            types[0] = kept;
            bytes = keptBytes;
            count = 1;
            sized = true;
        } else if (end >= least) {
            count = firstTypesEndingAt(end, least, types, bytes);
            // No value of the column is as long: the cell ends earlier, where
            // the next deleted cell starts.
            unsigned long long next = count == 0 ? nextDeletedCell(page, least, longest, blockEnd) : 0;
            if (next != 0)
                count = firstTypesEndingAt(next, least, types, bytes);
            if (count == 0)
                return false;
        } else if (survivingType(page, start + FREEBLOCK_HEADER, offset, types[0], bytes, false)
                   || pageFirstType(page, types[0], bytes)) {
            // Too short for the values: a newer cell took the freeblock's
            // tail. The first serial type, which survives without its
            // header size, sizes the first value; where the freeblock header
            // took it too, the one every cell of the page gives.
            sized = true;
            count = 1;
        } else {
            return false;
        }
    }
    unsigned typeBytes = SqliteFacility::varintLength(static_cast<unsigned long long>(types[0]));
    for (unsigned i = 1; i < count; ++i) {
        if (SqliteFacility::varintLength(static_cast<unsigned long long>(types[i])) != typeBytes)
            return false;
    }
    long long headerSize = 1 + typeBytes + serialTypeBytes;
    unsigned headerBytes = 1;
    if (headerSize > 127) {
        headerBytes = 2;
        ++headerSize;
    }
    long long payload = headerSize + static_cast<long long>(bytes + sum);
    bool overflows = local_.overflows(payload);
    // Only a first value of known size leaves the payload size to the
    // serial types alone, as an overflowing cell needs.
    if (overflows && !sized)
        return false;
    unsigned payloadBytes = SqliteFacility::varintLength(static_cast<unsigned long long>(payload));
    if (headBytes < payloadBytes + headerBytes + typeBytes + 1
        || headBytes > payloadBytes + headerBytes + typeBytes + 9)
        return false;
    unsigned rowidBytes = headBytes - payloadBytes - headerBytes - typeBytes;
    unsigned cutAt = 0;
    if (sized) {
        // A cell that ends before its freeblock does shares it with the
        // next freed cell; without a surviving serial type to vouch for the
        // head, that cell must start right there. One that ends after it
        // lost its tail to a newer cell, which SQLite takes from the
        // freeblock's end; its record header must be whole.
        unsigned long long onPage =
            static_cast<unsigned long long>(overflows ? local_.localSize(payload) + PAGE_NUMBER_BYTES : payload);
        unsigned long long cellEnd = start + payloadBytes + rowidBytes + onPage;
        if (cellEnd > blockEnd) {
            if (overflows || blockEnd <= offset + serialTypeBytes)
                return false;
            cutAt = blockEnd;
        } else if (cellEnd < blockEnd && firstOnlyNull_ && mergedCellEnd(page, cellEnd, 0, blockEnd) != cellEnd) {
            return false;
        }
    }
    unsigned rowidAt = start + payloadBytes;
    unsigned headerAt = rowidAt + rowidBytes;
    if (!survivorsMatch(page, start + FREEBLOCK_HEADER, offset, static_cast<unsigned long long>(payload), rowidAt,
                        headerAt, static_cast<unsigned long long>(headerSize), headerBytes))
        return false;
    unsigned typeAt = offset - typeBytes;
    if (typeAt >= start + FREEBLOCK_HEADER) {
        // The first serial type survives: it must be one of the candidates.
        long long stored = 0;
        unsigned consumed = 0;
        if (!SqliteFacility::decodeVarint(page + typeAt, typeBytes, stored, consumed) || consumed != typeBytes
            || std::find(types, types + count, stored) == types + count)
            return false;
        types[0] = stored;
        count = 1;
    }

    head = RecordSkippedHead();
    head.setPart(RecordSkippedHead::RECORD_SIZE, payload, start, static_cast<uint8_t>(payloadBytes));
    long long rowid = 0;
    unsigned consumed = 0;
    if (rowidAt >= start + FREEBLOCK_HEADER
        && SqliteFacility::decodeVarint(page + rowidAt, rowidBytes, rowid, consumed))
        head.setPart(RecordSkippedHead::ROW_ID, rowid, rowidAt, static_cast<uint8_t>(rowidBytes));
    head.setPart(RecordSkippedHead::HEADER_SIZE, headerSize, headerAt, static_cast<uint8_t>(headerBytes));
    first.typeKnown = count == 1;
    if (first.typeKnown)
        head.setPart(RecordSkippedHead::FIRST_FIELD_TYPE, types[0], typeAt, static_cast<uint8_t>(typeBytes));
    first.type = first.typeKnown ? types[0] : 0;
    first.bytes = bytes;
    first.headerSize = headerSize;
    first.payload = payload;
    first.cellStart = start;
    first.cutAt = cutAt;
    return true;
}

bool FreedCellHead::settle(const unsigned char *page, unsigned offset, unsigned serialTypeBytes,
                           unsigned long long sum, RecordSkippedHead &head, FirstColumn &first) const
{
    for (unsigned headBytes = SHORTEST_CELL_HEAD; headBytes <= LONGEST_CELL_HEAD; ++headBytes) {
        if (tryHead(page, offset, headBytes, serialTypeBytes, sum, head, first))
            return true;
    }
    return false;
}

} // namespace sqlite
} // namespace quelt
