#include "carve/PageMap.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <utility>

// The cells of a b-tree page: what its cell pointers name, held against the
// page itself.

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// Where a table leaf cell's record starts, past its payload size and rowid,
// and its payload size; false where they do not read.
bool recordStart(const unsigned char *page, const BtreeCell &cell, unsigned usable, unsigned &start,
                 long long &payload)
{
    long long rowid = 0;
    unsigned used = 0;
    start = cell.start;
    if (!SqliteFacility::decodeVarint(page + start, usable - start, payload, used))
        return false;
    start += used;
    if (!SqliteFacility::decodeVarint(page + start, usable - start, rowid, used))
        return false;
    start += used;
    return start <= cell.recordEnd;
}

// Whether a table leaf cell's record holds: its header's serial types give
// value lengths that add up to its payload less the header. A place in the
// middle of a cell read as one holds no such record.
bool recordHolds(const unsigned char *page, const BtreeCell &cell, unsigned usable)
{
    unsigned start = 0;
    long long payload = 0;
    unsigned long long length = 0;
    return recordStart(page, cell, usable, start, payload)
        && SqliteFacility::recordLength(page + start, cell.recordEnd - start, length)
        && length == static_cast<unsigned long long>(payload);
}

// Whether a table leaf cell's record header lies within its payload, as
// SQLite requires of every row it reads; a cell whose payload size was
// damaged lower may not.
bool headerFits(const unsigned char *page, const BtreeCell &cell, unsigned usable)
{
    unsigned start = 0;
    long long payload = 0;
    long long headerSize = 0;
    unsigned used = 0;
    return recordStart(page, cell, usable, start, payload)
        && SqliteFacility::decodeVarint(page + start, usable - start, headerSize, used) && headerSize >= 1
        && headerSize <= payload;
}

// Where the kept cells of a table leaf, in pointer order, break the order
// of their keys, those whose records do not hold are no cells: a payload
// size written over reads the next bytes as the cell's rowid. The others
// stay, for the page's reads to judge.
template <class Named> void dropStrayKeys(const unsigned char *page, unsigned usable, std::vector<Named> &named)
{
    bool ascending = true;
    const Named *last = nullptr;
    for (const Named &cell : named) {
        if (!cell.kept)
            continue;
        ascending = ascending && (!last || last->cell.rowid < cell.cell.rowid);
        last = &cell;
    }
    if (ascending)
        return;
    for (Named &cell : named) {
        if (cell.kept && !recordHolds(page, cell.cell, usable))
            cell.kept = false;
    }
}

} // namespace

bool PageMap::readCell(const unsigned char *page, uint8_t flag, unsigned start, unsigned usable, BtreeCell &cell)
{
    cell = BtreeCell();
    cell.start = start;
    unsigned at = start;
    long long value = 0;
    unsigned bytes = 0;
    if (flag == INDEX_INTERIOR || flag == TABLE_INTERIOR)
        at += PAGE_NUMBER_BYTES;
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
        long long headerSize = 0;
        if (varintAt(page, at, usable, headerSize, headerBytes) && headerSize >= 0
            && varintAt(page, at + headerBytes, usable, value, firstTypeBytes)) {
            cell.recordOffset = at + headerBytes + firstTypeBytes;
            cell.headerEnd = static_cast<unsigned>(std::min<unsigned long long>(
                at + static_cast<unsigned long long>(headerSize), usable));
        }
    }
    unsigned long long local = localPayload(payload, usable, flag == TABLE_LEAF);
    unsigned long long end = at + local + (local < payload ? PAGE_NUMBER_BYTES : 0);
    if (end > usable)
        return false;
    cell.end = static_cast<unsigned>(end);
    cell.recordEnd = static_cast<unsigned>(at + local);
    if (local < payload) {
        cell.overflowBytes = payload - local;
        cell.firstOverflowPage = SqliteFacility::readBe32(reinterpret_cast<const char *>(page) + cell.recordEnd);
    }
    return true;
}

void PageMap::cellsInPointerOrder(const char *page, unsigned pageNumber, unsigned usableSize,
                                  const BtreeHeader &header, std::vector<BtreeCell> &cells, PointerTally *tally)
{
    cells.clear();
    if (tally)
        *tally = PointerTally();
    unsigned at = headerOffset(pageNumber);
    if (at + INTERIOR_HEADER > usableSize)
        return;
    uint8_t flag = header.flag;
    if (!isBtreeFlag(flag))
        return;
    const unsigned count = countedPointers(page, pageNumber, usableSize, header);
    const unsigned pointers = at + (isLeafFlag(flag) ? LEAF_HEADER : INTERIOR_HEADER);
    const unsigned pointersEnd = pointers + CELL_POINTER_BYTES * count;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    // Scratch kept by each thread: every page's cells pass through here.
    thread_local std::vector<NamedCell> named;
    thread_local std::vector<unsigned> outside; // pointers that name no place of the page's cells
    named.clear();
    outside.clear();
    const unsigned contentStart = header.contentStart == 0 ? usableSize : header.contentStart;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usableSize);
        BtreeCell cell;
        // A place that reads as no cell is named by a pointer of no cell, and
        // so is a leaf cell whose record header does not fit its payload,
        // and the zeros of the unallocated gap, which read as an interior
        // cell of child 0 (no page is numbered 0).
        if (start < pointersEnd || start >= usableSize || !readCell(bytes, flag, start, usableSize, cell)
            || (flag == TABLE_LEAF && !headerFits(bytes, cell, usableSize))
            || (flag == TABLE_INTERIOR && start < contentStart && SqliteFacility::readBe32(page + start) == 0))
            outside.push_back(i);
        else
            named.push_back({i, cell, true, false});
    }
    thread_local std::vector<BtreeCell> unnamed;
    unnamed.clear();
    if (flag == TABLE_LEAF || flag == TABLE_INTERIOR)
        keepTiledCells(page, pageNumber, usableSize, header, named, unnamed);
    if (flag == TABLE_LEAF)
        dropStrayKeys(bytes, usableSize, named);
    if (tally) {
        tally->named.assign(count, false);
        tally->cut = std::any_of(named.begin(), named.end(), [](const NamedCell &cell) { return cell.kept && cell.cut; });
    }
    size_t next = 0;
    size_t out = 0;
    for (unsigned i = 0; i < count; ++i) {
        const bool decoded = next < named.size() && named[next].pointer == i;
        if (decoded && named[next].kept) {
            cells.push_back(named[next++].cell);
            if (tally)
                tally->named[i] = true;
            continue;
        }
        const bool noCell = (out < outside.size() && outside[out] == i) || decoded;
        out += out < outside.size() && outside[out] == i;
        next += decoded;
        if (tally) {
            tally->noCell += noCell;
            tally->lostBefore.push_back(cells.size());
        }
    }
    // Slots of a count raised past where the cells begin name no cell.
    if (tally)
        tally->noCell += header.cells - count;
    const size_t counted = cells.size();
    if (count == header.cells && (flag == TABLE_LEAF || flag == TABLE_INTERIOR))
        cellsPastCount(page, pageNumber, usableSize, header, cells);
    // The cells that the tiling finds and no pointer names are the page's
    // cells too, in key order, where the count leaves room for them: each
    // stands for a counted pointer that names no cell. Without that room
    // they are cells of an earlier state of the page, found in its used
    // area by a content start that was damaged lower.
    const size_t room = header.cells > counted ? header.cells - counted : 0;
    if (unnamed.size() > room)
        unnamed.clear();
    if (!unnamed.empty())
        mergeUnnamed(unnamed, cells);
    if (tally)
        tally->pastCount = static_cast<unsigned>(cells.size() - counted);
}

void PageMap::mergeUnnamed(const std::vector<BtreeCell> &unnamed, std::vector<BtreeCell> &cells)
{
    // Each goes before the first cell whose key is greater, in one pass: that
    // is the first whose key passes the greatest before it, and the cells
    // that fall into one gap ascend among themselves, the first of equal
    // keys first. A cell at a place a pointer names is that cell.
    thread_local std::vector<unsigned> starts;
    thread_local std::vector<long long> highest;
    starts.clear();
    highest.clear();
    for (const BtreeCell &cell : cells) {
        starts.push_back(cell.start);
        highest.push_back(highest.empty() ? cell.rowid : std::max(highest.back(), cell.rowid));
    }
    std::sort(starts.begin(), starts.end());
    struct Placed {
        size_t gap;
        const BtreeCell *cell;
    };
    thread_local std::vector<Placed> placed;
    placed.clear();
    for (const BtreeCell &cell : unnamed) {
        if (std::binary_search(starts.begin(), starts.end(), cell.start))
            continue;
        placed.push_back({static_cast<size_t>(std::upper_bound(highest.begin(), highest.end(), cell.rowid)
                                              - highest.begin()),
                          &cell});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.gap != b.gap ? a.gap < b.gap : a.cell->rowid < b.cell->rowid;
    });
    thread_local std::vector<BtreeCell> merged;
    merged.clear();
    size_t next = 0;
    for (size_t i = 0; i <= cells.size(); ++i) {
        for (; next < placed.size() && placed[next].gap == i; ++next)
            merged.push_back(*placed[next].cell);
        if (i < cells.size())
            merged.push_back(cells[i]);
    }
    cells.swap(merged);
}

bool PageMap::tilesAsNamed(const char *page, unsigned usableSize, const BtreeHeader &header,
                           const std::vector<NamedCell> &named, const std::vector<size_t> &order,
                           const std::vector<unsigned> &freeblocks)
{
    const unsigned MAX_FRAGMENT = 3;
    unsigned position = header.contentStart == 0 ? usableSize : std::min(header.contentStart, usableSize);
    size_t cell = 0;
    size_t block = 0;
    while (position < usableSize) {
        const unsigned cellStart = cell < order.size() ? named[order[cell]].cell.start : usableSize;
        const unsigned blockStart = block < freeblocks.size() ? freeblocks[block] : usableSize;
        const unsigned next = std::min(cellStart, blockStart);
        if (next < position || next - position > MAX_FRAGMENT || next == usableSize)
            return false;
        if (next == cellStart) {
            position = named[order[cell++]].cell.end;
            if (cell < order.size() && named[order[cell]].cell.start == cellStart)
                return false;
        } else {
            position = blockStart + SqliteFacility::readBe16(page + blockStart + FREEBLOCK_SIZE);
            ++block;
        }
    }
    return position == usableSize && cell == order.size() && block == freeblocks.size();
}

void PageMap::keepTiledCells(const char *page, unsigned pageNumber, unsigned usableSize, const BtreeHeader &header,
                             std::vector<NamedCell> &named, std::vector<BtreeCell> &unnamed)
{
    unnamed.clear();
    // The cells in start order: most pages' pointers name them from the
    // page's end down, as cells are written.
    thread_local std::vector<size_t> order;
    order.resize(named.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = order.size() - 1 - k;
    bool descending = true;
    for (size_t k = 1; k < named.size() && descending; ++k)
        descending = named[k - 1].cell.start > named[k].cell.start;
    if (!descending) {
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return named[a].cell.start != named[b].cell.start ? named[a].cell.start < named[b].cell.start : a < b;
        });
    }
    // A cell named again is one cell, of one row: named by the pointer whose
    // place among the others its key fits (a stray pointer names it out of
    // key order), else by the first.
    auto fitsPlace = [&](size_t k) {
        return (k == 0 || named[k - 1].cell.rowid < named[k].cell.rowid)
            && (k + 1 == named.size() || named[k].cell.rowid < named[k + 1].cell.rowid);
    };
    for (size_t from = 0; from < order.size();) {
        size_t to = from + 1;
        while (to < order.size() && named[order[to]].cell.start == named[order[from]].cell.start)
            ++to;
        size_t keep = from;
        for (size_t k = from; k < to && to - from > 1; ++k) {
            if (fitsPlace(order[k])) {
                keep = k;
                break;
            }
        }
        for (size_t k = from; k < to; ++k)
            named[order[k]].kept = k == keep;
        from = to;
    }
    thread_local std::vector<unsigned> freeblocks;
    freeblockStarts(page, pageNumber, usableSize, header, freeblocks);
    if (tilesAsNamed(page, usableSize, header, named, order, freeblocks))
        return;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    const size_t NONE = ~static_cast<size_t>(0);
    // By place in start order, the first kept cell there or after: which
    // cells are kept does not change while the area is tiled.
    thread_local std::vector<size_t> nextKept;
    nextKept.resize(order.size() + 1);
    nextKept[order.size()] = order.size();
    for (size_t i = order.size(); i-- > 0;)
        nextKept[i] = named[order[i]].kept ? i : nextKept[i + 1];
    // The first kept cell that starts at or after `at` (NONE: none), and
    // the one that starts at `at`.
    auto namedFrom = [&](unsigned at) {
        auto first =
            std::partition_point(order.begin(), order.end(), [&](size_t k) { return named[k].cell.start < at; });
        const size_t kept = nextKept[static_cast<size_t>(first - order.begin())];
        return kept == order.size() ? NONE : order[kept];
    };
    auto namedAt = [&](unsigned at) {
        const size_t k = namedFrom(at);
        return k != NONE && named[k].cell.start == at ? k : NONE;
    };
    auto freeblockEndAt = [&](unsigned at) -> unsigned {
        if (!std::binary_search(freeblocks.begin(), freeblocks.end(), at))
            return 0;
        const unsigned end = at + SqliteFacility::readBe16(page + at + FREEBLOCK_SIZE);
        return end > at && end <= usableSize ? end : 0;
    };
    // Cells, freeblocks and fragments of up to three bytes tile the area.
    const unsigned MAX_FRAGMENT = 3;
    auto namedPieceAt = [&](unsigned at) {
        return at == usableSize || (at < usableSize && (namedAt(at) != NONE || freeblockEndAt(at) != 0));
    };
    auto meetsNamed = [&](unsigned end) {
        for (unsigned at = end; at <= end + MAX_FRAGMENT; ++at) {
            if (namedPieceAt(at))
                return true;
        }
        return false;
    };
    // A cell that no pointer names, whose end meets a named piece.
    auto holds = [&](const BtreeCell &cell) {
        return header.flag != TABLE_LEAF || recordHolds(bytes, cell, usableSize);
    };
    // A cell that no pointer names, whose end meets a named piece, or
    // another such cell: a run of them up to a named piece or the page's end.
    // Its end, or 0. Each place is read once: runEnd keeps the answer of
    // every place a run passed (UNREAD: none yet), so that the tiling stays
    // linear in the page's size whatever its pointers name.
    const unsigned UNREAD = ~0u;
    thread_local std::vector<unsigned> runEnd;
    thread_local std::vector<std::pair<unsigned, unsigned>> run; // a cell's start and end
    runEnd.assign(usableSize, UNREAD);
    auto unnamedCellAt = [&](unsigned at) -> unsigned {
        run.clear();
        bool reaches = false;
        for (unsigned position = at; position < usableSize;) {
            if (runEnd[position] != UNREAD) {
                reaches = runEnd[position] != 0;
                break;
            }
            BtreeCell cell;
            if (!readCell(bytes, header.flag, position, usableSize, cell) || cell.end <= position || !holds(cell)) {
                runEnd[position] = 0;
                break;
            }
            run.push_back({position, cell.end});
            if (meetsNamed(cell.end)) {
                reaches = true;
                break;
            }
            position = cell.end;
        }
        for (const auto &cell : run)
            runEnd[cell.first] = reaches ? cell.second : 0;
        return at < usableSize ? runEnd[at] : 0;
    };
    // How well a piece that ends at `end` meets the next: a named one there,
    // cells that no pointer names there up to a named one, a fragment of up
    // to three bytes before a piece, or nothing.
    enum Meeting { MEETS_NOTHING, MEETS_PAST_FRAGMENT, MEETS_UNNAMED, MEETS_NAMED };
    auto meeting = [&](unsigned end) {
        if (namedPieceAt(end))
            return MEETS_NAMED;
        if (end < usableSize && unnamedCellAt(end) != 0)
            return MEETS_UNNAMED;
        return meetsNamed(end) ? MEETS_PAST_FRAGMENT : MEETS_NOTHING;
    };
    // Where a piece that starts at `at` and claims to end at `end` ends:
    // there, unless a named cell whose record holds or a freeblock that
    // begins inside it meets the next piece better (the piece's length read
    // wrong) than it does, or as well where the piece is a cell whose own
    // record does not hold (pieceHolds false).
    auto trustedEnd = [&](unsigned at, unsigned end, bool pieceHolds) {
        const size_t next = namedFrom(at + 1);
        auto block = std::upper_bound(freeblocks.begin(), freeblocks.end(), at);
        if (next != NONE && named[next].cell.start < end
            && (block == freeblocks.end() || named[next].cell.start <= *block)) {
            const Meeting inner = meeting(named[next].cell.end);
            const bool better = inner > meeting(end) || (!pieceHolds && inner == meeting(end));
            return better && holds(named[next].cell) ? named[next].cell.start : end;
        }
        const unsigned blockEnd = block != freeblocks.end() && *block < end ? freeblockEndAt(*block) : 0;
        if (blockEnd == 0)
            return end;
        const Meeting inner = meeting(blockEnd);
        return inner > meeting(end) || (!pieceHolds && inner == meeting(end)) ? *block : end;
    };
    thread_local std::vector<bool> tiled;
    tiled.assign(named.size(), false);
    // The end of the piece that starts at `at`, 0 for none: a named cell, or
    // the freeblock there when it meets the next piece and the cell does not
    // (a stale pointer names a freed cell), or a cell no pointer names.
    auto pieceAt = [&](unsigned at, bool mark) -> unsigned {
        const size_t k = namedAt(at);
        const unsigned block = freeblockEndAt(at);
        if (k != NONE && !(block != 0 && meeting(block) > meeting(named[k].cell.end))) {
            const unsigned end = trustedEnd(at, named[k].cell.end, holds(named[k].cell));
            if (mark) {
                // A cell whose length was read wrong ends where the next piece begins.
                tiled[k] = true;
                named[k].cut = named[k].cut || end != named[k].cell.end;
                named[k].cell.end = end;
                named[k].cell.recordEnd = std::min(named[k].cell.recordEnd, end);
            }
            return end;
        }
        if (block != 0)
            return trustedEnd(at, block, true);
        // A fragment before a piece that meets the next, else a cell that
        // no pointer names, else a fragment before any piece.
        auto fragmentBefore = [&](bool meetingOnly) -> unsigned {
            for (unsigned skip = 1; skip <= MAX_FRAGMENT && at + skip < usableSize; ++skip) {
                const size_t next = namedAt(at + skip);
                const unsigned nextBlock = freeblockEndAt(at + skip);
                if ((next != NONE && (!meetingOnly || meeting(named[next].cell.end) != MEETS_NOTHING)) || nextBlock != 0)
                    return at + skip;
            }
            return 0;
        };
        unsigned end = fragmentBefore(true);
        if (end == 0)
            end = unnamedCellAt(at);
        return end != 0 ? end : fragmentBefore(false);
    };
    // Tiles the area from `from` as far as its pieces meet: where the
    // tiling stops, and how many cells no pointer names it takes. Where
    // mark, the named cells are marked tiled and the unnamed kept.
    auto tileFrom = [&](unsigned from, bool mark) {
        size_t taken = 0;
        unsigned at = from;
        while (at < usableSize) {
            const unsigned end = pieceAt(at, mark);
            if (end <= at)
                break;
            BtreeCell cell;
            if (namedAt(at) == NONE && freeblockEndAt(at) == 0 && unnamedCellAt(at) == end) {
                ++taken;
                if (mark && readCell(bytes, header.flag, at, usableSize, cell))
                    unnamed.push_back(cell);
            }
            at = end;
        }
        return std::make_pair(at, taken);
    };
    // The tiling starts at the content start where a piece starts exactly
    // there and no named cell below it whose record holds meets the next
    // piece exactly (the content start's bytes damaged), else at the first
    // such named cell. A pointer that names a place in the gap below the
    // content start, whose bytes read as a cell only as far as the page's
    // end, names no cell there.
    unsigned position = header.contentStart == 0 ? usableSize : std::min(header.contentStart, usableSize);
    size_t first = NONE;
    size_t namedBelow = 0;
    bool crossesStart = false;
    for (size_t k = 0; k < order.size() && named[order[k]].cell.start < position; ++k) {
        const NamedCell &below = named[order[k]];
        namedBelow += below.kept;
        crossesStart = crossesStart || (below.kept && below.cell.end > position);
        if (first == NONE && below.kept && holds(below.cell) && meeting(below.cell.end) == MEETS_NAMED)
            first = order[k];
    }
    // Cells of an earlier state of the page lie below the content start,
    // each meeting the next as they were written: a pointer damaged to name
    // one leaves the cell it named unnamed in the content area. Where the
    // area tiles from its start to the page's end only with such unnamed
    // cells, no more than the cells named below it, and none of those runs
    // past the start (a content start damaged higher cuts a cell), they
    // name stale cells.
    if (first != NONE && !crossesStart && position < usableSize) {
        const auto toEnd = tileFrom(position, false);
        if (toEnd.first >= usableSize && toEnd.second > 0 && toEnd.second <= namedBelow)
            first = NONE;
    }
    if (first != NONE || position >= usableSize || meeting(position) < MEETS_UNNAMED) {
        // No pointer names a cell, nor does the content start: none is told.
        if (order.empty())
            return;
        position = named[first != NONE ? first : order.front()].cell.start;
    }
    position = tileFrom(position, true).first;
    // Where the tiling is lost, the cells past it are taken as named.
    for (size_t k = 0; k < named.size(); ++k) {
        if (named[k].cell.start < position && !tiled[k])
            named[k].kept = false;
    }
}

} // namespace sqlite
} // namespace quelt
