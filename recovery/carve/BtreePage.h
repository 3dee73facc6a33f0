#ifndef QUELT_SQLITE_BTREEPAGE_H
#define QUELT_SQLITE_BTREEPAGE_H

// The pages of a database file, as the carver reads them.
//
// Page 1 starts with the 100-byte file header; its b-tree header follows.
// Every other b-tree page starts with its b-tree header:
//
//    OFFSET   SIZE    DESCRIPTION
//      0       1      Flag: 0x02 index interior, 0x05 table interior,
//                     0x0A index leaf, 0x0D table leaf
//      1       2      Offset of the first freeblock, or 0
//      3       2      Number of cells on the page
//      5       2      First byte of the cell content area (0: 65536)
//      7       1      Number of fragmented free bytes
//      8       4      Right child (interior pages only)
//
// The cell pointer array follows the header: one 2-byte offset a cell, in
// key order. The cells themselves lie in the content area, in any order:
//
//    Table leaf:      payload size (varint), rowid (varint), local payload,
//                     first overflow page (4 bytes) when the payload spills
//    Table interior:  left child (4 bytes), key (varint)
//    Index leaf:      payload size (varint), local payload, first overflow page
//    Index interior:  left child (4 bytes), then as an index leaf
//
// A payload is a record: its header size (varint), one serial type (varint)
// a column, then the values. A freed cell becomes a freeblock, or part of
// one, whose 4-byte header (next freeblock, size) overwrites the cell's
// first bytes. An overflow page starts with the number of the next one.
// A freelist trunk page holds the next trunk's number, a count and that
// many leaf page numbers. All integers are big-endian; every offset read
// from a page is checked against the usable size before it is followed.

#include <cstdint>
#include <limits>

namespace quelt {
namespace sqlite {

// One live cell of a b-tree page.
struct BtreeCell {
    unsigned start = 0;
    unsigned end = 0;          // first byte after the cell's bytes on the page
    unsigned recordEnd = 0;    // end of the payload bytes on the page
    unsigned recordOffset = 0; // table leaf cells: page offset of the second serial type, else 0
    unsigned headerEnd = 0;    // table leaf cells with a recordOffset: where the record header ends
    unsigned long long overflowBytes = 0;
    unsigned firstOverflowPage = 0; // 0 when the payload fits on the page
    long long rowid = 0;            // table leaf cells: the rowid; table interior cells: the key
};

// A b-tree page's header as it is read: from the page's bytes, or as the
// tree whose child pointer names the page shows it was before those bytes
// were damaged.
struct BtreeHeader {
    uint8_t flag = 0;
    unsigned firstFreeblock = 0;
    unsigned cells = 0;
    unsigned contentStart = 0;
};

namespace btree {

const unsigned FILE_HEADER_BYTES = 100;
// The schema table's root: page 1, under the file header.
const unsigned SCHEMA_ROOT = 1;

// Page type flags.
const uint8_t INDEX_INTERIOR = 0x02;
const uint8_t TABLE_INTERIOR = 0x05;
const uint8_t INDEX_LEAF = 0x0A;
const uint8_t TABLE_LEAF = 0x0D;

// The b-tree header: its length and where its fields lie in it.
const unsigned LEAF_HEADER = 8;
const unsigned INTERIOR_HEADER = 12;
const unsigned FIRST_FREEBLOCK = 1;
const unsigned CELL_COUNT = 3;
const unsigned CONTENT_START = 5;
const unsigned RIGHT_CHILD = 8;

const unsigned CELL_POINTER_BYTES = 2;
// A freeblock header: the next freeblock's offset, then the block's size.
const unsigned FREEBLOCK_HEADER = 4;
// The most bytes a page leaves as a fragment: a freed run shorter than a
// freeblock header.
const unsigned LONGEST_FRAGMENT = FREEBLOCK_HEADER - 1;
const unsigned FREEBLOCK_SIZE = 2;
// A page number: a child pointer, an overflow page's link, a freelist entry.
const unsigned PAGE_NUMBER_BYTES = 4;
// A freelist trunk: the next trunk, the count of its leaves, then the leaves.
const unsigned TRUNK_LEAF_COUNT = 4;
const unsigned TRUNK_LEAVES = 8;

// The varints of a table leaf cell before its record's second serial type:
// payload size up to 3 bytes, rowid up to 9, header size up to 2, a first
// serial type of a value on the page up to 3. A freed cell's freeblock
// header covers the first four.
const unsigned SHORTEST_CELL_HEAD = 4;
const unsigned LONGEST_CELL_HEAD = 17;

// The lowest and the highest rowid.
const long long LOWEST_ROWID = std::numeric_limits<long long>::min();
const long long HIGHEST_ROWID = std::numeric_limits<long long>::max();

// Whether a rowid lies above the low end of a range (low, high] that a child
// pointer hands its page. A low of LOWEST_ROWID is a range open below, which
// the lowest rowid itself lies in.
inline bool aboveLow(long long rowid, long long low)
{
    return rowid > low || low == LOWEST_ROWID;
}

inline bool inRowidRange(long long rowid, long long low, long long high)
{
    return aboveLow(rowid, low) && rowid <= high;
}

// The payload a cell keeps on its page, by a fraction of the usable size in
// 255ths: at most 64 for an index cell, at least 32 for any cell whose
// payload spills, at most all for a table leaf cell. 0 or below when the
// page is too small to keep any.
const unsigned MAX_EMBEDDED_FRACTION = 64;
const unsigned MIN_EMBEDDED_FRACTION = 32;
const unsigned LEAF_PAYLOAD_FRACTION = 255;
inline long long embeddedPayload(unsigned usableSize, unsigned fraction)
{
    const long long PAGE_OVERHEAD = 12;
    const long long CELL_OVERHEAD = 23;
    return (static_cast<long long>(usableSize) - PAGE_OVERHEAD) * fraction / LEAF_PAYLOAD_FRACTION - CELL_OVERHEAD;
}

// The bytes of a payload that stay on its page: all of it up to maxLocal;
// of a larger one, minLocal and what of the rest fills no whole overflow
// page, unless that is more than maxLocal, then minLocal alone.
inline long long localPayloadBytes(long long payload, long long minLocal, long long maxLocal, unsigned usableSize)
{
    if (payload <= maxLocal)
        return payload;
    long long local = minLocal + (payload - minLocal) % (static_cast<long long>(usableSize) - PAGE_NUMBER_BYTES);
    return local <= maxLocal ? local : minLocal;
}

// The payload that stays on a page of this kind (a table leaf, or any
// other), by the b-tree rules.
inline unsigned long long localPayload(unsigned long long payload, unsigned usable, bool tableLeaf)
{
    const long long maxLocal = embeddedPayload(usable, tableLeaf ? LEAF_PAYLOAD_FRACTION : MAX_EMBEDDED_FRACTION);
    const long long minLocal = embeddedPayload(usable, MIN_EMBEDDED_FRACTION);
    return static_cast<unsigned long long>(
        localPayloadBytes(static_cast<long long>(payload), minLocal, maxLocal, usable));
}

// Where the freeblock whose header lies at `at` ends, when the header holds
// one: a size of at least leastSize that keeps the block on the page, and
// the next freeblock after it or none. 0 when it holds none. The header's
// four bytes must lie on the page.
inline unsigned freeblockEnd(const unsigned char *page, unsigned at, unsigned usableSize, unsigned leastSize)
{
    unsigned next = (page[at] << 8) | page[at + 1];
    unsigned size = (page[at + FREEBLOCK_SIZE] << 8) | page[at + FREEBLOCK_SIZE + 1];
    unsigned end = at + size;
    bool holds = size >= leastSize && end <= usableSize && (next == 0 || (next >= end && next < usableSize));
    return holds ? end : 0;
}

// The file format's write and read versions: 1 for the rollback journal,
// 2 for the write-ahead log. SQLite reads an image from memory, where it
// keeps no log, only as the rollback journal's.
const unsigned WRITE_VERSION = 18;
const unsigned READ_VERSION = 19;
const char ROLLBACK_FORMAT = 1;
inline void markRollbackFormat(char *firstPage)
{
    firstPage[WRITE_VERSION] = ROLLBACK_FORMAT;
    firstPage[READ_VERSION] = ROLLBACK_FORMAT;
}

// Where a page's b-tree header starts.
inline unsigned headerOffset(unsigned pageNumber)
{
    return pageNumber == SCHEMA_ROOT ? FILE_HEADER_BYTES : 0;
}

inline bool isBtreeFlag(uint8_t flag)
{
    return flag == INDEX_INTERIOR || flag == TABLE_INTERIOR || flag == INDEX_LEAF || flag == TABLE_LEAF;
}

inline bool isLeafFlag(uint8_t flag)
{
    return flag == INDEX_LEAF || flag == TABLE_LEAF;
}

inline unsigned readBe16At(const char *bytes, unsigned at)
{
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 8)
        | static_cast<unsigned char>(bytes[at + 1]);
}

// The cell a cell pointer names: SQLite reads the pointer modulo the page
// size, which is a power of two and, less reserved bytes of no more than
// half of it, the usable size.
inline unsigned cellPointerAt(const char *page, unsigned at, unsigned usableSize)
{
    // The bits below the highest of (usable size - 1): the page size less one.
    const unsigned pageMask = usableSize <= 1 ? 0 : ~0u >> __builtin_clz(usableSize - 1);
    return readBe16At(page, at) & pageMask;
}

// The header a page's own bytes give; the page must hold an interior
// header's bytes after headerOffset.
inline BtreeHeader headerInBytes(const char *page, unsigned pageNumber)
{
    const unsigned at = headerOffset(pageNumber);
    BtreeHeader header;
    header.flag = static_cast<uint8_t>(page[at]);
    header.firstFreeblock = readBe16At(page, at + FIRST_FREEBLOCK);
    header.cells = readBe16At(page, at + CELL_COUNT);
    header.contentStart = readBe16At(page, at + CONTENT_START);
    return header;
}

} // namespace btree
} // namespace sqlite
} // namespace quelt

#endif
