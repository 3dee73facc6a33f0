#ifndef QUELT_SQLITE_BTREEPAGE_H
#define QUELT_SQLITE_BTREEPAGE_H

// The b-tree pages of a database file, as the page map reads them.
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
// a column, then the values. All integers are big-endian; every offset read
// from the page is checked against the usable size before it is followed.

#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace quelt {
namespace sqlite {
namespace btree {

const unsigned FILE_HEADER_BYTES = 100;
const unsigned LEAF_HEADER = 8;
const unsigned INTERIOR_HEADER = 12;

// The rowid range that a tree's root gives to its pages.
const long long LOWEST_ROWID = std::numeric_limits<long long>::min();
const long long HIGHEST_ROWID = std::numeric_limits<long long>::max();
// An entry of the page map's owners: the index of the tree that claims the
// page, or this.
const int NO_OWNER = -1;

inline unsigned headerOffset(unsigned pageNumber)
{
    return pageNumber == 1 ? FILE_HEADER_BYTES : 0;
}

inline bool isBtreeFlag(uint8_t flag)
{
    return flag == PageMap::INDEX_INTERIOR || flag == PageMap::TABLE_INTERIOR || flag == PageMap::INDEX_LEAF
        || flag == PageMap::TABLE_LEAF;
}

inline bool varintAt(const unsigned char *page, unsigned at, unsigned limit, long long &value, unsigned &bytes)
{
    return at < limit && SqliteFacility::decodeVarint(page + at, limit - at, value, bytes);
}

// Decodes the cell at start; false when it does not fit the page.
bool readCell(const unsigned char *page, uint8_t flag, unsigned start, unsigned usable, BtreeCell &cell);

// The live cells of a b-tree page in the order of its cell pointers, which
// is key order; cells that do not fit the page are left out.
void cellsInPointerOrder(const char *page, unsigned pageNumber, unsigned usableSize, std::vector<BtreeCell> &cells);

} // namespace btree
} // namespace sqlite
} // namespace quelt

#endif
