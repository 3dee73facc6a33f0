#ifndef QUELT_SQLITE_RECORDINSPECTOR_H
#define QUELT_SQLITE_RECORDINSPECTOR_H

#include "carve/Database.h"
#include "carve/FieldTypeInspector.h"
#include "carve/FieldValue.h"
#include "carve/FreedCellHead.h"
#include "carve/OverflowChain.h"
#include "common/Incident.h"
#include "carve/Record.h"
#include "carve/RecordSkippedHead.h"
#include "schema/Table.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quelt {
namespace sqlite {

// The schema-driven core of the carver. For one table it tells whether the
// bytes at a page offset read as the serial types of columns 2 to N of a
// record, and rebuilds the record found there: the cell head backwards, the
// first column, the values in place or along an overflow chain. Every
// operation is const and keeps its state in its arguments, so all seek
// threads share one inspector.
class RecordInspector final : private DeletedCellStarts {
public:
    RecordInspector(Database *database, const schema::Table *table, bool seekOverflow);

    // A new inspector with one column test per column; owned by the caller.
    static RecordInspector *deduce(Database *database, const schema::Table *table, bool seekOverflow);

    bool inspect(char *page, unsigned offset, std::vector<long long> &serialTypes,
                 unsigned &serialTypeBytes, common::Incident &incident) const;

    // inspect without the Incident, for the per-offset loop of the seekers.
    enum Probe { PROBE_ACCEPTED, PROBE_REJECTED, PROBE_PAST_END, PROBE_TOO_FEW_FIELDS, PROBE_CUT };
    Probe probe(const char *page, unsigned offset, std::vector<long long> &serialTypes,
                unsigned &serialTypeBytes) const
    {
        Probe where = placeToProbe(offset);
        if (where != PROBE_ACCEPTED)
            return where;
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page) + offset;
        unsigned available = usableSize_ - offset;
        // Most offsets fail the second or the third column's test on its
        // first byte: both bytes are tested before any branch is taken.
        unsigned first = bytes[0];
        unsigned second = bytes[available > 1 ? 1 : 0];
        unsigned passes = leadPasses_[first]
            & ((first >= 0x80) | (available <= 1) | leadPasses_[LEAD_BYTES + second]);
        if (passes == 0)
            return PROBE_REJECTED;
        return probeColumns(bytes, available, serialTypes, serialTypeBytes);
    }

    // probe for a place where a cell is known to start: SQLite keeps a value
    // of any class in any column, so one of columns 2 to N may hold a serial
    // type of another class than its affinity's; the rest must fit. At a
    // live cell a NULL passes in any column too: the row is what SQLite
    // reads, whatever the carving takes a column to be never without.
    Probe probeAnyClass(const char *page, unsigned offset, std::vector<long long> &serialTypes,
                        unsigned &serialTypeBytes, bool liveCell) const;

    // Result bits of speculateFirstFieldTypeAndValue.
    static const unsigned FIRST_FAILED = 0;
    static const unsigned FIRST_DONE = 1;
    static const unsigned FIRST_TYPE = 2;
    static const unsigned FIRST_SIZE = 4;
    static const unsigned FIRST_VALUE = 8;
    static const unsigned FIRST_SETTLED = FIRST_DONE | FIRST_TYPE | FIRST_SIZE | FIRST_VALUE;

    unsigned speculateFirstFieldTypeAndValue(unsigned pageNumber, char *page,
                                             const RecordSkippedHead *head, unsigned dataOffset,
                                             unsigned &firstFieldTypeBytes, long long &firstFieldType,
                                             unsigned &firstValueBytes,
                                             std::shared_ptr<FieldValue> &firstValue,
                                             common::Incident &incident) const;

    void inspectFieldValues(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes,
                            unsigned offset, const unsigned &serialTypeBytes,
                            std::shared_ptr<Record> &record, unsigned &valueBytes,
                            common::Incident &incident) const;

    // Where a rebuilt record's cell lies on its page.
    struct CellExtent {
        unsigned start = 0;
        unsigned end = 0;
        unsigned recordEnd = 0; // end of the payload bytes on the page
        unsigned valuesStart = 0; // page offset of the second column's value; 0 off the page
        // Where the freed cell's freeblock now ends, a newer cell having
        // taken its tail (0: not cut); the record is cut there.
        unsigned freeblockCut = 0;
    };
    // The seekers' form of inspectFieldValues: no Incident, and no allocation
    // once the record's storage has grown; false when no record of the
    // table lies at offset. A thread calls beginPage before its first
    // rebuild on a page, so that what it learnt of the last page is dropped.
    bool rebuild(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes, unsigned offset,
                 unsigned serialTypeBytes, Record &record, CellExtent &extent) const;
    // rebuild at the record of the live cell that starts at cellStart, from
    // the cell's own head. Where its record header and payload size
    // disagree, the values are read within the payload and marked partial,
    // and so is the record.
    bool rebuildLive(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes, unsigned offset,
                     unsigned serialTypeBytes, unsigned cellStart, Record &record, CellExtent &extent) const;
    static void beginPage();
    // Cuts a rebuilt record at cutAt, where a newer cell took the rest of
    // its bytes: each value that reaches past it becomes a NULL marked
    // partial, and so does each column that no value was read for. False,
    // leaving the record as it was, when the record header does not lie
    // wholly before cutAt or no value survives the cut.
    bool cut(Record &record, CellExtent &extent, unsigned cutAt) const;

    // What the pages of the file are, for the overflow chains of carved
    // cells; null for none. Set while no rebuild runs.
    void setPageMap(const PageMap *pageMap) { pageMap_ = pageMap; }

    void pushBack(const FieldTypeInspector &inspector);
    void setIntegerPrimaryKeyFieldIndex(int index) { integerPrimaryKeyFieldIndex_ = index; }
    bool setIntegerFieldValueDomain(const std::string &fieldName, unsigned domain,
                                    common::Incident &incident);
    bool setFieldTypeMin(const std::string &fieldName, long long min, common::Incident &incident);
    bool setFieldTypeMax(const std::string &fieldName, long long max, common::Incident &incident);

    unsigned getUsableSize() const { return usableSize_; }
    unsigned getMinLocal() const { return minLocal_; }
    unsigned getMaxLocal() const { return maxLocal_; }
    int getIntegerPrimaryKeyFieldIndex() const { return integerPrimaryKeyFieldIndex_; }
    const std::vector<FieldTypeInspector> &getFieldTypeInspectors() const { return fieldTypeInspectors_; }

    // The page offsets, in the order they are tried, where a carved cell's
    // first overflow page number may lie when its estimated place is
    // pointerOffset: the estimate can be a few bytes off.
    std::vector<long long> overflowPointerCandidates(long long pointerOffset) const;

private:
    static const unsigned ONE_BYTE_TYPES = 128;
    static const unsigned LEAD_BYTES = 256;

    // PROBE_ACCEPTED when serial types may be read at offset.
    Probe placeToProbe(unsigned offset) const
    {
        if (offset >= usableSize_)
            return PROBE_PAST_END;
        return fieldTypeInspectors_.size() < 2 ? PROBE_TOO_FEW_FIELDS : PROBE_ACCEPTED;
    }

    enum Rebuilt { REBUILT, NOT_A_RECORD, DATA_PAST_END, BAD_SERIAL_TYPE, VALUES_FAILED };

    // liveCellStart: where the live cell of the record starts; 0 when the
    // record lies at no live cell. nested: asked while another freed cell's
    // end is sought, so that no further cell is looked for.
    Rebuilt rebuildRecord(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes,
                          unsigned offset, unsigned serialTypeBytes, unsigned liveCellStart, bool nested,
                          Record &record, CellExtent &extent, common::Incident &incident) const;
    bool deletedCellStartsAt(const unsigned char *page, unsigned at) const override;
    // From an intact cell head read backwards.
    bool settleFromHead(const unsigned char *page, RecordSkippedHead &head, unsigned offset,
                        unsigned serialTypeBytes, unsigned long long sum, FirstColumn &first) const;
    // From a live cell's head read forwards (readLiveHead): false when its
    // header size or payload size disagrees with the serial types read.
    bool settleLive(const RecordSkippedHead &head, unsigned offset, unsigned serialTypeBytes, unsigned long long sum,
                    FirstColumn &first) const;
    // Reads a live record whose head disagrees with its serial types: the
    // values within its payload on the page, all marked partial.
    Rebuilt readDisagreeing(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes,
                            unsigned dataOffset, const FirstColumn &first, Record &record, CellExtent &extent) const;
    // Adds a NULL marked partial for each column the record has no value for.
    void nullMissing(Record &record) const;
    LocalPayload localPayload() const;
    OverflowChain overflowChain() const;
    // length: the bytes of the page the value may take up to.
    void addFirstValue(unsigned pageNumber, char *page, unsigned length, unsigned dataOffset, const FirstColumn &first,
                       Record &record) const;
    bool holdsAValue(const Record &record, const FirstColumn &first) const;
    Probe probeColumns(const unsigned char *bytes, unsigned available, std::vector<long long> &serialTypes,
                       unsigned &serialTypeBytes) const;
    void tabulateOneByteTypes();
    void calculateLocalIntervalOfTBTRecord(common::Incident &incident);
    FieldTypeInspector *inspectorOf(const std::string &fieldName, const char *function,
                                    common::Incident &incident);
    bool valueBytesOfFieldTypes(const std::vector<long long> &serialTypes, long long &sum,
                                common::Incident *incident) const;
    void parseValues(unsigned pageNumber, char *bytes, unsigned length,
                     const std::vector<long long> &serialTypes, Record &record, unsigned &loopBytes,
                     common::Incident &incident) const;

    Database *database_;
    const schema::Table *table_;
    bool seekOverflow_;
    std::vector<FieldTypeInspector> fieldTypeInspectors_;
    int integerPrimaryKeyFieldIndex_ = -1;
    unsigned pages_ = 0;
    unsigned pageSize_ = 0;
    unsigned usableSize_ = 0;
    unsigned minEmbeddedFraction_ = 32;
    unsigned minLocal_ = 0;
    unsigned maxLocal_ = 0;
    // Column names, read once: the value loop runs for every accepted offset.
    std::vector<std::string> fieldNames_;
    // Per column, whether each serial type below 128 (a one-byte varint) is
    // accepted: the column tests of the per-offset loop as table lookups.
    std::vector<uint8_t> oneByteAccepted_;
    // By byte, whether the serial type of column 2 may begin with it, then
    // that of column 3 when column 2's is one byte long (always, without a
    // column 3): oneByteAccepted_, with every first byte of a longer varint.
    std::vector<uint8_t> leadPasses_;
    // Per column, FieldTypeInspector::mayTakeLongType.
    std::vector<uint8_t> longTypes_;
    // Whether the first column takes nothing but NULL (a rowid alias): its
    // size is then known without its serial type.
    bool firstOnlyNull_ = false;
    const PageMap *pageMap_ = nullptr;
};

// The deleter of the inspector that SqliteDatabaseSeeker holds.
struct RecordInspectorDeleter {
    void operator()(RecordInspector *inspector) const { delete inspector; }
};

std::ostream &operator<<(std::ostream &out, const RecordInspector &inspector);

} // namespace sqlite
} // namespace quelt

#endif
