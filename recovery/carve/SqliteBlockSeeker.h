#ifndef QUELT_SQLITE_SQLITEBLOCKSEEKER_H
#define QUELT_SQLITE_SQLITEBLOCKSEEKER_H

#include "carve/PageMap.h"
#include "carve/RecordFilter.h"
#include "carve/RecordInspector.h"
#include "carve/SeekEventHandler.h"
#include "carve/SeekProgressIndicator.h"

namespace quelt {
namespace sqlite {

// Scans a run of consecutive pages on one thread: every byte offset of every
// page goes through the record inspector, and each record it rebuilds and
// the filter accepts goes to the handler. Owns nothing.
class SqliteBlockSeeker {
public:
    SqliteBlockSeeker(unsigned pageSize, unsigned usableSize, RecordInspector *inspector,
                      RecordFilter *filter);

    // What the pages are; without a map each page is judged by its own
    // header. The map must outlive the seeker.
    void setPageMap(const PageMap *pageMap) { pageMap_ = pageMap; }

    // Returns the sum of the handler's seekedRecord results; the indicator
    // may be null.
    unsigned seek(char *firstPage, unsigned firstPageNumber, unsigned pageCount,
                  SeekProgressIndicator *indicator, SeekEventHandler *handler) const;

private:
    static constexpr uint8_t NOT_PROBED = 0xFF;

    // Per-thread storage, reused from page to page.
    struct Scratch {
        std::vector<long long> serialTypes;
        // Per offset of the page, the probe's result once asked for (or
        // NOT_PROBED); serial types that no one reads.
        std::vector<uint8_t> probes;
        unsigned probedTo = 0; // no offset from here on was probed ahead
        std::vector<long long> unreadTypes;
        // Where serial types lie ahead of the bytes of a record.
        std::vector<unsigned> typesAt;
        std::vector<BtreeCell> cells;
        // Where the cells that a table leaf's own pointers name begin, of a
        // page whose cells are not read as live ones (a superseded version).
        std::vector<unsigned> ownCells;
        std::vector<unsigned> freeblocks;
        BtreeHeader header; // the page's, as the map reads it
        std::shared_ptr<Record> record = std::make_shared<Record>();
    };

    // The inspector's probe at offset, each offset of a page probed once but
    // where it accepts (types then holds the serial types).
    RecordInspector::Probe probeAt(const char *page, unsigned offset, Scratch &scratch, std::vector<long long> &types,
                                   unsigned &serialTypeBytes) const
    {
        uint8_t known = offset < scratch.probes.size() ? scratch.probes[offset] : NOT_PROBED;
        if (known != NOT_PROBED && known != RecordInspector::PROBE_ACCEPTED)
            return static_cast<RecordInspector::Probe>(known);
        RecordInspector::Probe found = inspector_->probe(page, offset, types, serialTypeBytes);
        if (offset < scratch.probes.size())
            scratch.probes[offset] = static_cast<uint8_t>(found);
        return found;
    }

    // Whether a record read at a cell its page's own pointers name is as
    // long as that cell's payload size says (an overflowing or cut one is
    // not asked).
    bool payloadHolds(const char *page, const Record &record, const RecordInspector::CellExtent &extent) const;
    // The starts of the cells a page's own pointers name, for a superseded
    // table leaf (KIND_FREE); none for other pages.
    void ownCellStarts(const char *page, unsigned pageNumber, PageMap::Kind kind, const BtreeHeader &header,
                       std::vector<unsigned> &starts) const;
    bool isDeletedRecord(char *page, unsigned offset, unsigned serialTypeBytes, Scratch &scratch,
                         const Record &record, const RecordInspector::CellExtent &extent) const;
    // Cuts a deleted record whose tail a newer cell took (Record::isPartial);
    // false when the record is no deleted row.
    bool cutByNewerCell(const char *page, const Scratch &scratch, bool leaf, Record &record,
                        RecordInspector::CellExtent &extent) const;
    // How far offset lies past the start of a freeblock of the chain where
    // a freed cell's second serial type may begin, or 0. next: the first
    // freeblock that may still head a later offset; offsets only grow.
    static unsigned freeblockHeadingAt(unsigned offset, const std::vector<unsigned> &freeblocks, size_t &next)
    {
        while (next < freeblocks.size() && freeblocks[next] + btree::LONGEST_CELL_HEAD < offset)
            ++next;
        if (next < freeblocks.size() && freeblocks[next] + btree::SHORTEST_CELL_HEAD <= offset)
            return offset - freeblocks[next];
        return 0;
    }
    // Whether a record off every cell pointer is still a live cell: a whole
    // one in the cell-content area of a leaf, outside every freeblock.
    bool isLostLiveCell(const char *page, const Scratch &scratch, const Record &record,
                        const RecordInspector::CellExtent &extent) const;
    // Whether a deleted cell of the table, headed by its freeblock header,
    // begins at `at`.
    bool startsDeletedCell(char *page, unsigned at, Scratch &scratch) const;
    unsigned seekPage(char *page, unsigned pageNumber, Scratch &scratch, SeekEventHandler *handler) const;
    // The first offset from which a record header may start again, when
    // offset lies in a run of zeros that began at least four bytes earlier.
    unsigned pastZeros(const char *page, unsigned offset) const;

    unsigned pageSize_;
    unsigned usableSize_;
    RecordInspector *inspector_;
    RecordFilter *filter_;
    unsigned progressStep_ = 100;
    const PageMap *pageMap_ = nullptr;
};

} // namespace sqlite
} // namespace quelt

#endif
