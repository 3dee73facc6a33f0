#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>

// Where a b-tree page's cell pointer array ends: its header's count held
// against the cells its pointers name, and the cells that pointers past
// the count name; where an interior page's cells begin; its freeblocks; and
// a page's live cells as its pointers name them.

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// The largest page, whose content start of 65536 its header gives as 0.
const unsigned LARGEST_PAGE = 65536;

} // namespace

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

void PageMap::cellsPastCount(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                             std::vector<BtreeCell> &cells)
{
    // Only a content start on the page tells the pointers a count lost from
    // the stale ones past it: those name cells below the content area.
    const unsigned contentStart = header.contentStart == 0 ? LARGEST_PAGE : header.contentStart;
    if (contentStart > usableSize)
        return;
    const unsigned pointers = headerOffset(pageNumber) + (isLeafFlag(header.flag) ? LEAF_HEADER : INTERIOR_HEADER);
    const unsigned pointersEnd = pointers + CELL_POINTER_BYTES * header.cells;
    // Most pages' first pointer past the count names nothing, or a cell of
    // the count again: its key does not go on from the last.
    unsigned lowest = contentStart;
    for (const BtreeCell &cell : cells)
        lowest = std::min(lowest, cell.start);
    const size_t counted = cells.size();
    std::vector<unsigned> freeblocks;
    bool freeblocksRead = false;
    std::vector<std::pair<unsigned, unsigned>> taken;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    for (unsigned slot = pointersEnd; slot + CELL_POINTER_BYTES <= lowest; slot += CELL_POINTER_BYTES) {
        const unsigned start = cellPointerAt(page, slot, usableSize);
        BtreeCell cell;
        if (start < std::max(contentStart, slot + CELL_POINTER_BYTES) || start >= usableSize
            || !readCell(bytes, header.flag, start, usableSize, cell) || (!cells.empty() && cell.rowid <= cells.back().rowid))
            break;
        if (taken.empty()) {
            for (const BtreeCell &named : cells)
                taken.push_back({named.start, named.end});
        }
        if (!freeblocksRead) {
            freeblockStarts(page, pageNumber, usableSize, header, freeblocks);
            freeblocksRead = true;
            for (unsigned block : freeblocks)
                taken.push_back({block, block + SqliteFacility::readBe16(page + block + FREEBLOCK_SIZE)});
        }
        if (std::any_of(taken.begin(), taken.end(),
                        [&](const auto &used) { return cell.start < used.second && cell.end > used.first; }))
            break;
        taken.push_back({cell.start, cell.end});
        cells.push_back(cell);
        lowest = std::min(lowest, start);
    }
    if (cells.size() == counted)
        return;
    // The content area begins with a cell or a freeblock, but for a
    // fragment: a content start damaged lower than that reaches stale cells
    // whose stale pointers lie past the count.
    unsigned firstUsed = usableSize;
    for (const BtreeCell &cell : cells)
        firstUsed = std::min(firstUsed, cell.start);
    for (unsigned block : freeblocks)
        firstUsed = std::min(firstUsed, block);
    if (firstUsed > contentStart + LONGEST_FRAGMENT)
        cells.resize(counted);
}

unsigned PageMap::interiorCellsStart(const char *page, unsigned pageNumber) const
{
    // A child page number and a rowid of one to nine bytes.
    const unsigned SHORTEST_CELL = PAGE_NUMBER_BYTES + 1;
    const unsigned LONGEST_CELL = PAGE_NUMBER_BYTES + 9;
    const BtreeHeader header = headerOf(page, pageNumber);
    unsigned floor = cellPointersEnd(page, pageNumber, usableSize_, header);
    if (floor == 0)
        return usableSize_;
    unsigned start = std::min(header.contentStart, usableSize_);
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
                && SqliteFacility::decodeVarint(reinterpret_cast<const unsigned char *>(page) + at + PAGE_NUMBER_BYTES,
                                                size - PAGE_NUMBER_BYTES, rowid, consumed)
                && consumed == size - PAGE_NUMBER_BYTES) {
                start = at;
                stepped = true;
                break;
            }
        }
    }
    return start;
}

void PageMap::freeblockStartsPast(const char *page, unsigned pointersEnd, unsigned usableSize,
                                  const BtreeHeader &header, std::vector<unsigned> &starts)
{
    starts.clear();
    const unsigned end = pointersEnd;
    if (end == 0)
        return;
    unsigned at = header.firstFreeblock;
    // Each freeblock lies after the one before it, so the chain is bounded
    // by the page; a block whose size does not keep it on the page is none.
    while (at >= end && at + FREEBLOCK_HEADER <= usableSize) {
        const unsigned size = SqliteFacility::readBe16(page + at + FREEBLOCK_SIZE);
        if (size < FREEBLOCK_HEADER || at + size > usableSize)
            break;
        starts.push_back(at);
        unsigned next = SqliteFacility::readBe16(page + at);
        if (next < at + size)
            break;
        at = next;
    }
}

void PageMap::liveCells(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                        std::vector<BtreeCell> &cells)
{
    cellsInPointerOrder(page, pageNumber, usableSize, header, cells);
    std::sort(cells.begin(), cells.end(), [](const BtreeCell &a, const BtreeCell &b) { return a.start < b.start; });
}

bool PageMap::leafCells(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                        std::vector<BtreeCell> &cells, PointerTally *pointers)
{
    PointerTally own;
    PointerTally &tally = pointers ? *pointers : own;
    cellsInPointerOrder(page, pageNumber, usableSize, header, cells, &tally);
    return holdAsLeaf(pageNumber, usableSize, header, cells, tally);
}

bool PageMap::holdAsLeaf(unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                         std::vector<BtreeCell> &cells, const PointerTally &tally)
{
    // A count of cells none of which its pointers name is no leaf's.
    bool hold = headerOffset(pageNumber) + LEAF_HEADER <= usableSize && header.flag == TABLE_LEAF
        && cells.size() - tally.pastCount + tally.noCell == header.cells && (header.cells == 0 || !cells.empty());
    // The cells that its pointers name tile its content area, wherever its
    // header says that area starts.
    for (size_t i = 1; hold && i < cells.size(); ++i)
        hold = cells[i - 1].rowid < cells[i].rowid;
    std::sort(cells.begin(), cells.end(), [](const BtreeCell &a, const BtreeCell &b) { return a.start < b.start; });
    for (size_t i = 1; hold && i < cells.size(); ++i)
        hold = cells[i - 1].end <= cells[i].start;
    if (!hold)
        cells.clear();
    return hold;
}

} // namespace sqlite
} // namespace quelt
