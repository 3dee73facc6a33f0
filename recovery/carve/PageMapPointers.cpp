#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>

// Where a b-tree page's cell pointer array ends: its header's count held
// against the cells its pointers name.

namespace quelt {
namespace sqlite {

using namespace btree;

unsigned PageMap::countedPointers(const char *page, unsigned pageNumber, unsigned usableSize,
                                  const BtreeHeader &header)
{
    const unsigned pointers = headerOffset(pageNumber) + (isLeafFlag(header.flag) ? LEAF_HEADER : INTERIOR_HEADER);
    if (pointers > usableSize)
        return 0;
    const unsigned count = std::min(header.cells, (usableSize - pointers) / CELL_POINTER_BYTES);
    // The array ends where the cells its pointers name begin, or before,
    // wherever the header says the content starts. A pointer into a slot
    // that holds a pointer into the content is itself false: a cell cannot
    // begin where a pointer of the array is kept. The slots past that end
    // name no cell.
    if (header.flag != TABLE_LEAF && header.flag != TABLE_INTERIOR)
        return count;
    const unsigned contentStart = header.contentStart == 0 ? usableSize : header.contentStart;
    const auto holdsContentPointer = [&](unsigned place) {
        const unsigned slot = pointers + (place - pointers) / CELL_POINTER_BYTES * CELL_POINTER_BYTES;
        if (slot + CELL_POINTER_BYTES > pointers + CELL_POINTER_BYTES * count)
            return false;
        // Unmasked: the bytes of a cell read as a pointer seldom name a
        // place of the page.
        const unsigned named = readBe16At(page, slot);
        return named >= contentStart && named < usableSize;
    };
    unsigned lowest = usableSize;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned slotEnd = pointers + CELL_POINTER_BYTES * (i + 1);
        if (slotEnd > lowest)
            return i;
        const unsigned start = cellPointerAt(page, slotEnd - CELL_POINTER_BYTES, usableSize);
        if (start >= slotEnd && !holdsContentPointer(start))
            lowest = std::min(lowest, start);
    }
    return count;
}

unsigned PageMap::cellPointersEnd(const char *page, unsigned pageNumber, unsigned usableSize,
                                  const BtreeHeader &header)
{
    unsigned at = headerOffset(pageNumber);
    if (at + INTERIOR_HEADER > usableSize || !isBtreeFlag(header.flag))
        return 0;
    const unsigned pointers = at + (isLeafFlag(header.flag) ? LEAF_HEADER : INTERIOR_HEADER);
    const unsigned count = countedPointers(page, pageNumber, usableSize, header);
    // A count raised past the array reads pointers of no place: the array
    // ends before the first (a pointer of 0, say, where it was never written).
    unsigned end = pointers;
    for (unsigned i = 0; i < count; ++i, end += CELL_POINTER_BYTES) {
        const unsigned start = cellPointerAt(page, end, usableSize);
        if (start < end + CELL_POINTER_BYTES || start >= usableSize)
            break;
    }
    return end;
}

unsigned PageMap::stalePointersEnd(const char *page, unsigned pageNumber, unsigned usableSize,
                                   const BtreeHeader &header)
{
    unsigned end = cellPointersEnd(page, pageNumber, usableSize, header);
    while (end + CELL_POINTER_BYTES <= usableSize) {
        unsigned pointer = SqliteFacility::readBe16(page + end);
        if (pointer <= end + CELL_POINTER_BYTES || pointer >= usableSize)
            break;
        end += CELL_POINTER_BYTES;
    }
    return end;
}

} // namespace sqlite
} // namespace quelt
