#include "carve/SqliteBlockSeeker.h"

#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>

namespace quelt {
namespace sqlite {

using common::Incident;
using namespace btree;

SqliteBlockSeeker::SqliteBlockSeeker(unsigned pageSize, unsigned usableSize, RecordInspector *inspector,
                                     RecordFilter *filter)
    : pageSize_(pageSize), usableSize_(usableSize), inspector_(inspector), filter_(filter)
{
}

unsigned SqliteBlockSeeker::seek(char *firstPage, unsigned firstPageNumber, unsigned pageCount,
                                 SeekProgressIndicator *indicator, SeekEventHandler *handler) const
{
    unsigned total = 0;
    unsigned pagesSinceReport = 0;
    unsigned recordsSinceReport = 0;
    Scratch scratch;
    for (unsigned j = 0; j < pageCount; ++j) {
        unsigned pageNumber = firstPageNumber + j;
        char *page = firstPage + static_cast<size_t>(j) * pageSize_;
        unsigned count = seekPage(page, pageNumber, scratch, handler);
        ++pagesSinceReport;
        recordsSinceReport += count;
        if (pagesSinceReport >= progressStep_) {
            if (indicator)
                indicator->inc(pagesSinceReport, recordsSinceReport);
            pagesSinceReport = 0;
            recordsSinceReport = 0;
        }
        total += count;
    }
    if (indicator)
        indicator->inc(pagesSinceReport, recordsSinceReport);
    return total;
}

unsigned SqliteBlockSeeker::pastZeros(const char *page, unsigned offset) const
{
    unsigned usable = inspector_->getUsableSize();
    if (offset >= usable || page[offset] != 0 || offset < SHORTEST_CELL_HEAD
        || std::memcmp(page + offset - SHORTEST_CELL_HEAD, "\0\0\0\0", SHORTEST_CELL_HEAD) != 0)
        return offset;
    // Zeros before the offset are no cell head (neither its header size nor
    // a freeblock size can be 0), and serial types that are all zeros make
    // a record of nothing: skip every offset whose serial types lie in the run.
    unsigned end = offset;
    uint64_t word = 0;
    while (end + sizeof word <= usable && (std::memcpy(&word, page + end, sizeof word), word == 0))
        end += sizeof word;
    while (end < usable && page[end] == 0)
        ++end;
    unsigned typesRead = static_cast<unsigned>(inspector_->getFieldTypeInspectors().size()) - 1;
    return end > offset + typesRead ? end - typesRead + 1 : offset;
}

namespace {

// Whether every value of a record is NULL or bytes mostly NUL, a text among
// them: a freelist trunk's page numbers or zeroed space, read from free
// space as a record, no row.
bool onlyNulBytes(const Record &record)
{
    bool text = false;
    for (unsigned position = 0; position < record.getFieldValueNum(); ++position) {
        const FieldValue &value = record.getFieldValueAt(position);
        if (!value.isNull() && !value.isMostlyNul())
            return false;
        text = text || value.isText();
    }
    return text;
}

// Where the values of a record cut short by a newer cell end, headerEnd
// when none does: the values the cell took are NULLs marked partial, and
// what lies past the last whole one is no longer the record's.
unsigned survivingEnd(const Record &record, const RecordInspector::CellExtent &extent, unsigned headerEnd)
{
    unsigned end = headerEnd;
    for (unsigned position = 0; position < record.getFieldValueNum(); ++position) {
        const FieldValue &value = record.getFieldValueAt(position);
        if (value.isPartial())
            continue;
        unsigned at = value.getFieldIndex() == 0 ? value.getLocalOffset() : extent.valuesStart + value.getLocalOffset();
        end = std::max(end, at + value.getLocalSize());
    }
    return end;
}

// The bytes of a record's first value as the record was read: from where
// its serial types end to where its second column's value begins.
unsigned firstValueBytes(const Record &record, const RecordInspector::CellExtent &extent, unsigned dataOffset)
{
    if (extent.valuesStart >= dataOffset)
        return extent.valuesStart - dataOffset;
    // Read off the page, from its overflow chain.
    std::shared_ptr<FieldValue> first = record.getFieldValueByFieldIndex(0);
    return first && !first->isPartial() ? first->getLocalSize() : 0;
}

unsigned startOf(unsigned offset) { return offset; }
unsigned startOf(const BtreeCell &cell) { return cell.start; }

// Whether the four bytes at `at` are the header of a freeblock written over
// older bytes: its size must end exactly where a live cell, a freeblock of
// the chain or the page ends, and its next offset lie past it.
bool staleFreeblockHeaderAt(const char *page, unsigned at, unsigned usable, const std::vector<BtreeCell> &cells,
                            const std::vector<unsigned> &freeblocks)
{
    if (at + FREEBLOCK_HEADER > usable)
        return false;
    unsigned end = freeblockEnd(reinterpret_cast<const unsigned char *>(page), at, usable, FREEBLOCK_HEADER);
    if (end == 0)
        return false;
    return end == usable || std::binary_search(freeblocks.begin(), freeblocks.end(), end)
        || std::binary_search(cells.begin(), cells.end(), end,
                              [](const auto &a, const auto &b) { return startOf(a) < startOf(b); });
}

// A freeblock ends where a cell, the next freeblock or the page's usable
// area begins, or up to a fragment before.
//
// Ends the chain before its first block that reaches into a live cell or
// ends short of what follows it by more than a fragment: the chain, its
// first offset or a link damaged. cells are in start order.
void endChainAtFalseBlock(const char *page, unsigned usable, const std::vector<BtreeCell> &cells,
                          std::vector<unsigned> &freeblocks)
{
    for (size_t i = 0; i < freeblocks.size(); ++i) {
        const unsigned start = freeblocks[i];
        const unsigned end = start + SqliteFacility::readBe16(page + start + FREEBLOCK_SIZE);
        auto cell = std::partition_point(cells.begin(), cells.end(),
                                         [start](const BtreeCell &known) { return known.end <= start; });
        unsigned next = i + 1 < freeblocks.size() ? freeblocks[i + 1] : usable;
        if (cell != cells.end())
            next = std::min(next, cell->start);
        if (next < end || next - end > LONGEST_FRAGMENT) {
            freeblocks.resize(i);
            return;
        }
    }
}

} // namespace

bool SqliteBlockSeeker::isDeletedRecord(char *page, unsigned offset, unsigned serialTypeBytes, Scratch &scratch,
                                        const Record &record, const RecordInspector::CellExtent &extent) const
{
    // A record that reaches into a live cell is that cell's data read from
    // the wrong place; one that holds the header of a freeblock other than
    // its own has had four bytes written over; and a whole copy of a live
    // row is not a deleted one.
    if (onlyNulBytes(record))
        return false;
    const std::vector<BtreeCell> &cells = scratch.cells;
    for (size_t i = 0; i < cells.size() && cells[i].start < extent.end; ++i) {
        if (cells[i].end > extent.start)
            return false;
    }
    for (unsigned start : scratch.freeblocks) {
        if (start > extent.start && start < extent.recordEnd)
            return false;
    }
    const RecordSkippedHead *head = record.getRecordSkippedHead().get();
    bool rowidKnown = head && head->isValid(RecordSkippedHead::ROW_ID);
    const long long rowid = rowidKnown ? head->getRowId() : 0;
    if (pageMap_ && rowidKnown && pageMap_->isDroppedTablesRow(rowid))
        return false;
    const unsigned dataOffset = offset + serialTypeBytes;
    unsigned end = record.isPartial() ? survivingEnd(record, extent, dataOffset) : extent.recordEnd;
    if (pageMap_ && pageMap_->carvedFromEarlierVersion(record.getPageNumber(), offset, end))
        return false;
    if (pageMap_ && end > offset
        && pageMap_->liveRows().holdsCopy({page + offset, serialTypeBytes, firstValueBytes(record, extent, dataOffset),
                                           end - offset, record.isPartial(), rowidKnown ? &rowid : nullptr}))
        return false;
    // Free space also keeps deleted cells written over the tails of older
    // ones: their freeblock headers left the chain when it was rewritten, or
    // they merged into the older cell's freeblock with their heads intact.
    // Such a cell's serial types lie a head's length on, and few offsets
    // take serial types: only the bytes a head's length before one are
    // asked whether a cell starts there.
    unsigned usable = inspector_->getUsableSize();
    std::vector<unsigned> &typesAt = scratch.typesAt;
    typesAt.clear();
    unsigned last = std::min(extent.recordEnd + LONGEST_CELL_HEAD, usable);
    for (unsigned at = extent.start + 1 + SHORTEST_CELL_HEAD; at < last; ++at) {
        unsigned serialTypeBytes = 0;
        if (probeAt(page, at, scratch, scratch.unreadTypes, serialTypeBytes) == RecordInspector::PROBE_ACCEPTED)
            typesAt.push_back(at);
    }
    scratch.probedTo = std::max(scratch.probedTo, last);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    const unsigned columns = static_cast<unsigned>(inspector_->getFieldTypeInspectors().size());
    unsigned at = extent.start + 1;
    for (unsigned types : typesAt) {
        at = std::max(at, types > LONGEST_CELL_HEAD ? types - LONGEST_CELL_HEAD : 0);
        for (; at + SHORTEST_CELL_HEAD <= types && at < extent.recordEnd; ++at) {
            if ((staleFreeblockHeaderAt(page, at, usable, cells, scratch.freeblocks)
                 || FreedCellHead::intactCellAt(bytes, at, usable, columns))
                && startsDeletedCell(page, at, scratch))
                return false;
        }
    }
    return true;
}

bool SqliteBlockSeeker::cutByNewerCell(const char *page, const Scratch &scratch, bool leaf, Record &record,
                                       RecordInspector::CellExtent &extent) const
{
    const std::vector<BtreeCell> &cells = scratch.cells;
    const std::vector<unsigned> &freeblocks = scratch.freeblocks;
    auto liveCellStartsAt = [&](unsigned at) {
        return std::binary_search(cells.begin(), cells.end(), at,
                                  [](const auto &a, const auto &b) { return startOf(a) < startOf(b); });
    };
    if (extent.freeblockCut != 0) {
        // The newer cell that took the freeblock's tail is live, or was freed
        // in turn into a freeblock of its own; on a page whose cells are not
        // read (a superseded version), a cell whose head is whole.
        return liveCellStartsAt(extent.freeblockCut)
            || std::binary_search(freeblocks.begin(), freeblocks.end(), extent.freeblockCut)
            || (!leaf && cells.empty() && page
                && FreedCellHead::intactCellAt(reinterpret_cast<const unsigned char *>(page), extent.freeblockCut,
                                               inspector_->getUsableSize(),
                                               static_cast<unsigned>(inspector_->getFieldTypeInspectors().size())));
    }
    // On a leaf, a deleted cell whose head survives whole (it merged into
    // the freeblock before it) loses its tail the same way, to a live cell
    // or to the header of a later freeblock. An interior page's cells are
    // child pointers, written over the copies of rows of its leaf days.
    if (!leaf)
        return true;
    unsigned cutAt = extent.end;
    for (const BtreeCell &cell : cells) {
        if (cell.start > extent.start && cell.start < cutAt)
            cutAt = cell.start;
        else if (cell.start <= extent.start && cell.end > extent.start)
            return true; // inside a live cell: left to the overlap test
    }
    for (unsigned start : freeblocks) {
        if (start > extent.start && start < std::min(cutAt, extent.recordEnd))
            cutAt = start;
    }
    return cutAt == extent.end || inspector_->cut(record, extent, cutAt);
}

bool SqliteBlockSeeker::isLostLiveCell(const char *page, const Scratch &scratch,
                                       const Record &record, const RecordInspector::CellExtent &extent) const
{
    // A leaf's cell-content area holds live cells, freeblocks and
    // fragments of up to three bytes: a whole cell there outside every
    // freeblock and every live cell is one whose pointer was lost.
    const unsigned whole = RecordSkippedHead::RECORD_SIZE | RecordSkippedHead::ROW_ID | RecordSkippedHead::HEADER_SIZE
        | RecordSkippedHead::FIRST_FIELD_TYPE;
    const RecordSkippedHead *head = record.getRecordSkippedHead().get();
    if (record.isPartial() || !head || !head->isValid(whole))
        return false;
    unsigned usable = inspector_->getUsableSize();
    unsigned contentStart = scratch.header.contentStart;
    if (contentStart == 0 || extent.start < contentStart || extent.end > usable)
        return false;
    for (const BtreeCell &cell : scratch.cells) {
        if (cell.start < extent.end && cell.end > extent.start)
            return false;
    }
    for (unsigned start : scratch.freeblocks) {
        unsigned end = start + SqliteFacility::readBe16(page + start + FREEBLOCK_SIZE);
        if (start < extent.end && end > extent.start)
            return false;
    }
    return true;
}

bool SqliteBlockSeeker::startsDeletedCell(char *page, unsigned at, Scratch &scratch) const
{
    std::vector<long long> serialTypes;
    Record record;
    for (unsigned headBytes = SHORTEST_CELL_HEAD; headBytes <= LONGEST_CELL_HEAD; ++headBytes) {
        unsigned serialTypeBytes = 0;
        RecordInspector::CellExtent extent;
        if (probeAt(page, at + headBytes, scratch, serialTypes, serialTypeBytes) == RecordInspector::PROBE_ACCEPTED
            && inspector_->rebuild(0, page, serialTypes, at + headBytes, serialTypeBytes, record, extent)
            && extent.start == at)
            return true;
    }
    return false;
}

bool SqliteBlockSeeker::payloadHolds(const char *page, const Record &record,
                                     const RecordInspector::CellExtent &extent) const
{
    // A cell its page's pointer names keeps its head: its payload size is
    // the record's, header and values, unless the record's header was
    // damaged and its values read otherwise.
    const RecordSkippedHead *head = record.getRecordSkippedHead().get();
    if (record.isPartial() || !head || !head->isValid(RecordSkippedHead::HEADER_SIZE) || extent.valuesStart == 0)
        return true;
    long long payload = 0;
    unsigned used = 0;
    const unsigned usable = inspector_->getUsableSize();
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    if (!SqliteFacility::decodeVarint(bytes + extent.start, usable - extent.start, payload, used))
        return false;
    return payload == static_cast<long long>(extent.recordEnd) - head->getHeaderSizeOffset();
}

void SqliteBlockSeeker::ownCellStarts(const char *page, unsigned pageNumber, PageMap::Kind kind,
                                      const BtreeHeader &header, std::vector<unsigned> &starts) const
{
    starts.clear();
    if (kind != PageMap::KIND_FREE || header.flag != TABLE_LEAF)
        return;
    const unsigned usable = inspector_->getUsableSize();
    const unsigned pointers = headerOffset(pageNumber) + LEAF_HEADER;
    for (unsigned i = 0; i < header.cells && pointers + CELL_POINTER_BYTES * (i + 1) <= usable; ++i)
        starts.push_back(cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usable));
    std::sort(starts.begin(), starts.end());
}

unsigned SqliteBlockSeeker::seekPage(char *page, unsigned pageNumber, Scratch &scratch,
                                     SeekEventHandler *handler) const
{
    handler->seekingPage(pageNumber);
    PageMap::Kind kind = pageMap_ ? pageMap_->kindOf(pageNumber) : PageMap::kindByHeader(page, pageNumber);
    unsigned count = 0;
    if (kind == PageMap::KIND_NO_RECORDS) {
        handler->seekedPage(pageNumber);
        return 0;
    }
    RecordInspector::beginPage();
    std::vector<BtreeCell> &cells = scratch.cells;
    // A freed interior page's stale cells are child pointers written over
    // older bytes: records that reach into them are not whole.
    const BtreeHeader &header = scratch.header =
        pageMap_ ? pageMap_->headerOf(page, pageNumber) : headerInBytes(page, pageNumber);
    uint8_t flag = header.flag;
    bool freedInterior =
        kind == PageMap::KIND_FREE && (flag == TABLE_INTERIOR || flag == INDEX_INTERIOR);
    // A leaf whose cell pointers do not hold has its rows read from its
    // cell-content area.
    const unsigned usable = inspector_->getUsableSize();
    if (kind == PageMap::KIND_TABLE_LEAF && pageMap_)
        pageMap_->leafCellsOf(page, pageNumber, cells);
    else if (kind == PageMap::KIND_TABLE_LEAF)
        PageMap::leafCells(page, pageNumber, usable, header, cells);
    else if (kind == PageMap::KIND_INDEX || kind == PageMap::KIND_TABLE_INTERIOR || freedInterior)
        PageMap::liveCells(page, pageNumber, usable, header, cells);
    else
        cells.clear();
    ownCellStarts(page, pageNumber, kind, header, scratch.ownCells);
    const unsigned pointersEnd = PageMap::cellPointersEnd(page, pageNumber, usable, header);
    PageMap::freeblockStartsPast(page, pointersEnd, usable, header, scratch.freeblocks);
    // Where the page's cells are unknown, so is where a block must end.
    if (!cells.empty() || header.cells == 0)
        endChainAtFalseBlock(page, usable, cells, scratch.freeblocks);
    scratch.probes.assign(inspector_->getUsableSize(), NOT_PROBED);
    scratch.probedTo = 0;
    size_t cell = 0;
    size_t freeblock = 0;
    // An interior page's free space begins with the cell pointers of its
    // leaf days, which are no record's bytes; nor are the bytes that its
    // cells, live or stale, were written over.
    bool interior = kind == PageMap::KIND_TABLE_INTERIOR;
    unsigned floor = interior ? PageMap::stalePointersEnd(page, pageNumber, usable, header) : pointersEnd;
    unsigned ceiling = interior ? pageMap_->interiorCellsStart(page, pageNumber) : inspector_->getUsableSize();
    // From the first byte after a leaf page's header. Offsets inside a live
    // cell are its data read from the wrong place, except the cell's own
    // record, which is the live row.
    for (unsigned offset = LEAF_HEADER;;) {
        while (cell < cells.size() && cells[cell].end <= offset)
            ++cell;
        bool inCell = cell < cells.size() && cells[cell].start <= offset;
        bool atLiveRecord = false;
        if (inCell) {
            const BtreeCell &live = cells[cell];
            if (kind == PageMap::KIND_TABLE_LEAF && live.recordOffset >= offset && live.recordOffset < live.end) {
                offset = live.recordOffset;
                atLiveRecord = true;
            } else {
                offset = live.end;
                continue;
            }
        } else {
            unsigned next = pastZeros(page, offset);
            if (next != offset) {
                offset = next;
                continue;
            }
        }
        unsigned serialTypeBytes = 0;
        RecordInspector::Probe found = offset < scratch.probedTo
            ? probeAt(page, offset, scratch, scratch.serialTypes, serialTypeBytes)
            : inspector_->probe(page, offset, scratch.serialTypes, serialTypeBytes);
        if (found != RecordInspector::PROBE_ACCEPTED && found != RecordInspector::PROBE_REJECTED)
            break;
        // Where a cell is known to start, a value of another class than its
        // column's is allowed when the rest of the record fits the cell.
        unsigned block = freeblockHeadingAt(offset, scratch.freeblocks, freeblock);
        bool anyClass = found == RecordInspector::PROBE_REJECTED && (atLiveRecord || block != 0)
            && inspector_->probeAnyClass(page, offset, scratch.serialTypes, serialTypeBytes, atLiveRecord)
                == RecordInspector::PROBE_ACCEPTED;
        if (anyClass)
            found = RecordInspector::PROBE_ACCEPTED;
        RecordInspector::CellExtent extent;
        Record &record = *scratch.record;
        bool accepted = found == RecordInspector::PROBE_ACCEPTED
            && (atLiveRecord ? inspector_->rebuildLive(pageNumber, page, scratch.serialTypes, offset, serialTypeBytes,
                                                       cells[cell].start, record, extent)
                             : inspector_->rebuild(pageNumber, page, scratch.serialTypes, offset, serialTypeBytes,
                                                   record, extent));
        accepted = accepted && (atLiveRecord || cutByNewerCell(page, scratch, kind == PageMap::KIND_TABLE_LEAF, record, extent));
        if (anyClass && !atLiveRecord) {
            unsigned blockStart = offset - block;
            unsigned blockEnd = blockStart + SqliteFacility::readBe16(page + blockStart + FREEBLOCK_SIZE);
            accepted = accepted && extent.start == blockStart && extent.end == blockEnd && !record.isPartial();
        }
        bool lost = accepted && !atLiveRecord && kind == PageMap::KIND_TABLE_LEAF
            && isLostLiveCell(page, scratch, record, extent);
        accepted = accepted && extent.start >= floor && extent.end <= ceiling
            && (atLiveRecord || lost || isDeletedRecord(page, offset, serialTypeBytes, scratch, record, extent));

        const bool atOwnCell =
            !atLiveRecord && std::binary_search(scratch.ownCells.begin(), scratch.ownCells.end(), extent.start);
        accepted = accepted && (!atOwnCell || payloadHolds(page, record, extent));
        if (accepted) {
            record.setLive(atLiveRecord || lost);
            record.setAtCell(atLiveRecord || atOwnCell);
            const auto head = record.getRecordSkippedHead();
            record.setHeaderHolds(head && head->isValid(RecordSkippedHead::HEADER_SIZE)
                                  && head->getHeaderSizeOffset() + head->getHeaderSize() == offset + serialTypeBytes);
            if (!filter_ || filter_->check(scratch.record))
                count += handler->seekedRecord(scratch.record);
        }
        ++offset;
    }
    handler->seekedPage(pageNumber);
    return count;
}

} // namespace sqlite
} // namespace quelt
