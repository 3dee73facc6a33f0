#include "carve/RecordInspector.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cassert>

// Rebuilding the record whose serial types of columns 2 to N were found at a
// page offset. A table leaf cell reads:
//
//    payload size (varint) | rowid (varint) | header size (varint) |
//    serial type of column 1 | serial types of columns 2..N | values
//
// The head before the found serial types is read backwards; on a freed cell
// a 4-byte freeblock header (next freeblock, size) has overwritten its first
// bytes. The values follow the serial types in place, unless the payload is
// larger than a page keeps locally: then the local part ends in the number of
// the first overflow page, and the rest runs along the chain of overflow
// pages, each starting with the number of the next. A freed cell whose tail a
// newer cell took is cut where the freeblock now ends.

namespace quelt {
namespace sqlite {

using common::Incident;

using btree::PAGE_NUMBER_BYTES;

namespace {

const char *const SOURCE = "src/RecordInspector";

const uint8_t INTEGER = schema::Field::INTEGER;
const uint8_t REAL = schema::Field::REAL;
const uint8_t TEXT = schema::Field::TEXT;
const uint8_t BLOB = schema::Field::BLOB;

} // namespace

unsigned RecordInspector::speculateFirstFieldTypeAndValue(
    unsigned pageNumber, char *page, const RecordSkippedHead *head, unsigned dataOffset,
    unsigned &firstFieldTypeBytes, long long &firstFieldType, unsigned &firstValueBytes,
    std::shared_ptr<FieldValue> &firstValue, Incident &incident) const
{
    if (dataOffset >= usableSize_) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "dataOffset[" + std::to_string(dataOffset) + "] overflow to pageLength[" + std::to_string(usableSize_) + "]!",
                     SOURCE, "speculateFirstFieldTypeAndValue", __LINE__);
        return FIRST_FAILED;
    }
    incident.reset();
    uint8_t affinity = fieldTypeInspectors_.empty() ? 0 : fieldTypeInspectors_[0].getTypeAffinity();
    const std::string &name = fieldNames_.empty() ? std::string() : fieldNames_[0];
    bool headType = head && head->isValid(RecordSkippedHead::FIRST_FIELD_TYPE);
    long long t = headType ? head->getFirstFieldType() : -1;

    firstFieldTypeBytes = 1;
    bool textOrBlob = (affinity == TEXT && SqliteFacility::isFieldTypeText(t))
        || (affinity == BLOB && SqliteFacility::isFieldTypeBlob(t));
    if (textOrBlob)
        firstFieldTypeBytes = head->getFirstFieldTypeBytes();

    if (t == 0) {
        assert(head != nullptr); // t is -1 without a head
        firstFieldType = 0;
        firstValueBytes = 0;
        long long rowId = 0;
        if (affinity == INTEGER && integerPrimaryKeyFieldIndex_ == 0
            && head->isValid(RecordSkippedHead::ROW_ID | RecordSkippedHead::FIRST_FIELD_TYPE))
            rowId = head->getRowId();
        firstValue = std::make_shared<FieldValue>(pageNumber, 0, name, 0LL, dataOffset, 0u, rowId);
        return FIRST_SETTLED;
    }
    // A REAL column is always read as serial type 7; the others only when the
    // head's type is of the column's class.
    if (affinity == REAL)
        firstFieldType = 7;
    else if ((affinity == INTEGER && SqliteFacility::isFieldTypeInteger(t)) || textOrBlob)
        firstFieldType = t;
    else
        return FIRST_DONE;
    bool partial = false;
    unsigned valueBytes = 0;
    Incident decoding;
    std::shared_ptr<FieldValue> value = FieldValue::parse(page, usableSize_, dataOffset, pageNumber, 0, name,
                                                          firstFieldType, false, partial, valueBytes, decoding);
    if (!value)
        return affinity == REAL ? FIRST_DONE | FIRST_TYPE : FIRST_DONE;
    firstValueBytes = valueBytes;
    firstValue = value;
    return FIRST_SETTLED;
}

bool RecordInspector::valueBytesOfFieldTypes(const std::vector<long long> &serialTypes, long long &sum,
                                             Incident *incident) const
{
    sum = 0;
    for (long long t : serialTypes) {
        const char *problem = nullptr;
        unsigned long long length = 0;
        if (t < 0)
            problem = "] < 0!";
        else if (!SqliteFacility::valueLength(t, length))
            problem = "] unused!";
        else if (t >= 2147483647)
            problem = "] too long!";
        if (problem) {
            if (incident)
                incident->set(Incident::FAIL_GENERAL, "fieldType[" + std::to_string(t) + problem, SOURCE, "inspectFieldValues",
                              __LINE__);
            return false;
        }
        sum += static_cast<long long>(length);
    }
    return true;
}

bool RecordInspector::settleFromHead(const unsigned char *page, RecordSkippedHead &head, unsigned offset,
                                     unsigned serialTypeBytes, unsigned long long sum, FirstColumn &first) const
{
    unsigned needed = RecordSkippedHead::ROW_ID | RecordSkippedHead::HEADER_SIZE | RecordSkippedHead::FIRST_FIELD_TYPE;
    // The header size must count exactly the serial types read.
    auto countsTypes = [&]() {
        return head.isValid(needed)
            && head.getHeaderSize() == static_cast<long long>(offset - head.getHeaderSizeOffset()) + serialTypeBytes;
    };
    if (!countsTypes() && (!head.readAroundHeaderSize(reinterpret_cast<const char *>(page), offset + serialTypeBytes)
                           || !countsTypes()))
        return false;
    long long type = head.getFirstFieldType();
    unsigned long long bytes = 0;
    if (fieldTypeInspectors_.empty() || !fieldTypeInspectors_[0].inspect(type)
        || !SqliteFacility::valueLength(type, bytes))
        return false;
    long long headerSize = head.getHeaderSize();
    long long payload = headerSize + static_cast<long long>(bytes + sum);
    // Read backwards, the payload size can take in a byte before the cell:
    // it is the varint of exactly this payload that ends at the rowid.
    unsigned length = SqliteFacility::varintLength(static_cast<unsigned long long>(payload));
    unsigned end = head.getRowIdOffset();
    long long stored = 0;
    unsigned consumed = 0;
    if (end < length || !SqliteFacility::decodeVarint(page + end - length, length, stored, consumed)
        || consumed != length || stored != payload)
        return false;
    head.setPart(RecordSkippedHead::RECORD_SIZE, payload, end - length, static_cast<uint8_t>(length));
    first.type = type;
    first.typeKnown = true;
    first.bytes = bytes;
    first.headerSize = headerSize;
    first.payload = payload;
    first.cellStart = head.getRecordSizeOffset();
    return true;
}

bool RecordInspector::settleLive(const RecordSkippedHead &head, unsigned offset, unsigned serialTypeBytes,
                                 unsigned long long sum, FirstColumn &first) const
{
    long long type = head.getFirstFieldType();
    unsigned long long bytes = 0;
    // A live cell may hold a value of any class in any column.
    first.typeKnown = SqliteFacility::valueLength(type, bytes);
    first.type = first.typeKnown ? type : 0;
    first.bytes = bytes;
    first.headerSize = head.getHeaderSize();
    first.payload = head.getRecordSize();
    first.cellStart = head.getRecordSizeOffset();
    long long headerSize = static_cast<long long>(offset - head.getHeaderSizeOffset()) + serialTypeBytes;
    return first.typeKnown && first.headerSize == headerSize
        && first.payload == headerSize + static_cast<long long>(bytes + sum);
}

void RecordInspector::addFirstValue(unsigned pageNumber, char *page, unsigned length, unsigned dataOffset,
                                    const FirstColumn &first, Record &record) const
{
    const std::string &name = fieldNames_[0];
    FieldValue &value = record.spareValue(0);
    unsigned valueBytes = 0;
    if (!first.typeKnown) {
        value.setNull(pageNumber, 0, name, dataOffset, 0);
        value.setPartial(true);
    } else if (first.type == 0) {
        const RecordSkippedHead *head = record.getRecordSkippedHead().get();
        bool rowid = integerPrimaryKeyFieldIndex_ == 0 && head->isValid(RecordSkippedHead::ROW_ID);
        value.setNull(pageNumber, 0, name, dataOffset, rowid ? head->getRowId() : 0);
    } else if (value.read(page, length, dataOffset, pageNumber, 0, name, first.type, true, valueBytes)
               != Incident::SUCCEEDED) {
        return;
    }
    record.addSpare(0);
}

bool RecordInspector::holdsAValue(const Record &record, const FirstColumn &first) const
{
    bool holds = false;
    for (unsigned position = 0; position < record.getFieldValueNum(); ++position) {
        const FieldValue &value = record.getFieldValueAt(position);
        unsigned index = value.getFieldIndex();
        // Free space zeroed by a secure delete reads as texts of NUL bytes.
        if (value.isZeroedText())
            return false;
        if (static_cast<int>(index) == integerPrimaryKeyFieldIndex_ || (index == 0 && !first.typeKnown))
            continue;
        holds = holds || !value.isNull();
    }
    return holds;
}

namespace {

// A live cell's head read forwards from its start: payload size, rowid,
// header size and the first serial type, which must end where the serial
// types read begin.
bool readLiveHead(const unsigned char *page, unsigned cellStart, unsigned offset, RecordSkippedHead &head)
{
    head = RecordSkippedHead();
    unsigned at = cellStart;
    for (unsigned part : {RecordSkippedHead::RECORD_SIZE, RecordSkippedHead::ROW_ID, RecordSkippedHead::HEADER_SIZE,
                          RecordSkippedHead::FIRST_FIELD_TYPE}) {
        long long value = 0;
        unsigned bytes = 0;
        if (at >= offset || !SqliteFacility::decodeVarint(page + at, offset - at, value, bytes))
            return false;
        head.setPart(part, value, at, static_cast<uint8_t>(bytes));
        at += bytes;
    }
    return at == offset;
}

} // namespace

RecordInspector::Rebuilt RecordInspector::rebuildRecord(unsigned pageNumber, char *page,
                                                        const std::vector<long long> &serialTypes, unsigned offset,
                                                        unsigned serialTypeBytes, unsigned liveCellStart,
                                                        bool nested, Record &record, CellExtent &extent,
                                                        Incident &incident) const
{
    record.clear();
    record.setPageNumber(pageNumber);
    RecordSkippedHead &head = record.reusableHead();
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    if (liveCellStart == 0)
        head.read(page, offset);
    else if (!readLiveHead(bytes, liveCellStart, offset, head))
        return NOT_A_RECORD;

    long long dataOffset = static_cast<long long>(offset) + serialTypeBytes;
    if (dataOffset > usableSize_ || fieldNames_.empty())
        return DATA_PAST_END;
    long long sum = 0;
    const bool typesRead = valueBytesOfFieldTypes(serialTypes, sum, nullptr);
    // A record whose values take no bytes (NULLs, 0s and 1s) ends with its
    // serial types, at the page's end for the first cell written there.
    if (dataOffset == usableSize_ && (!typesRead || sum > 0))
        return DATA_PAST_END;
    if (!typesRead)
        return BAD_SERIAL_TYPE;
    FirstColumn first;
    unsigned long long values = static_cast<unsigned long long>(sum);
    if (liveCellStart != 0) {
        // A live cell is read by its own head, never as a freed one.
        if (!settleLive(head, offset, serialTypeBytes, values, first))
            return readDisagreeing(pageNumber, page, serialTypes, static_cast<unsigned>(dataOffset), first, record,
                                   extent);
    } else if (!settleFromHead(bytes, head, offset, serialTypeBytes, values, first)
               && (fieldTypeInspectors_.empty()
                   || !FreedCellHead(fieldTypeInspectors_[0], firstOnlyNull_,
                                     static_cast<unsigned>(fieldTypeInspectors_.size()), localPayload(),
                                     nested ? nullptr : this)
                           .settle(bytes, offset, serialTypeBytes, values, head, first))) {
        return NOT_A_RECORD;
    }

    addFirstValue(pageNumber, page, usableSize_, static_cast<unsigned>(dataOffset), first, record);
    long long firstBytes = static_cast<long long>(first.bytes);
    long long valuesStart = dataOffset + firstBytes;
    unsigned loopBytes = 0;
    const LocalPayload local = localPayload();
    bool inPlace = !seekOverflow_ || !local.overflows(first.payload);
    if (valuesStart > usableSize_)
        return VALUES_FAILED;
    if (inPlace) {
        parseValues(pageNumber, page + valuesStart, static_cast<unsigned>(usableSize_ - valuesStart), serialTypes,
                    record, loopBytes, incident);
    } else {
        OverflowChain::Values values;
        if (!overflowChain().serveyOverflowedRecord(page, dataOffset, first.headerSize, first.payload, firstBytes,
                                                    values, incident))
            return VALUES_FAILED;
        parseValues(pageNumber, values.bytes, values.length, serialTypes, record, loopBytes, incident);
    }
    if (!incident.succeeded())
        return VALUES_FAILED;
    if (!holdsAValue(record, first))
        return NOT_A_RECORD;
    extent.start = first.cellStart;
    long long end = valuesStart + loopBytes;
    if (!inPlace) {
        // The cell's local part and its overflow page number.
        end = (dataOffset - first.headerSize) + local.localSize(first.payload) + PAGE_NUMBER_BYTES;
    }
    extent.end = static_cast<unsigned>(std::min<long long>(end, usableSize_));
    extent.recordEnd = inPlace ? extent.end : std::max(extent.end, PAGE_NUMBER_BYTES) - PAGE_NUMBER_BYTES;
    extent.valuesStart = inPlace ? static_cast<unsigned>(valuesStart) : 0;
    extent.freeblockCut = first.cutAt;
    if (first.cutAt != 0 && !cut(record, extent, first.cutAt))
        return NOT_A_RECORD;
    return REBUILT;
}

RecordInspector::Rebuilt RecordInspector::readDisagreeing(unsigned pageNumber, char *page,
                                                          const std::vector<long long> &serialTypes,
                                                          unsigned dataOffset, const FirstColumn &first, Record &record,
                                                          CellExtent &extent) const
{
    const LocalPayload local = localPayload();
    bool overflows = local.overflows(first.payload);
    long long onPage = overflows ? local.localSize(first.payload) : first.payload;
    const RecordSkippedHead *head = record.getRecordSkippedHead().get();
    long long recordEnd = std::min<long long>(head->getHeaderSizeOffset() + onPage, usableSize_);
    long long valuesStart = static_cast<long long>(dataOffset) + static_cast<long long>(first.bytes);
    if (first.payload < 0 || recordEnd <= dataOffset || valuesStart > recordEnd)
        return NOT_A_RECORD;
    addFirstValue(pageNumber, page, static_cast<unsigned>(recordEnd), dataOffset, first, record);
    unsigned loopBytes = 0;
    Incident incident;
    parseValues(pageNumber, page + valuesStart, static_cast<unsigned>(recordEnd - valuesStart), serialTypes, record,
                loopBytes, incident);
    if (!incident.succeeded())
        return VALUES_FAILED;
    for (unsigned position = 0; position < record.getFieldValueNum(); ++position)
        record.getFieldValueByFieldIndex(record.getFieldValueAt(position).getFieldIndex())->setPartial(true);
    nullMissing(record);
    record.setPartial(true);
    extent.start = first.cellStart;
    extent.recordEnd = static_cast<unsigned>(recordEnd);
    extent.end = static_cast<unsigned>(std::min<long long>(recordEnd + (overflows ? PAGE_NUMBER_BYTES : 0), usableSize_));
    extent.valuesStart = static_cast<unsigned>(valuesStart);
    return REBUILT;
}

void RecordInspector::nullMissing(Record &record) const
{
    for (unsigned index = 0; index < fieldNames_.size(); ++index) {
        if (record.getFieldValueByFieldIndex(index))
            continue;
        record.spareValue(index).setNull(record.getPageNumber(), index, fieldNames_[index], 0, 0);
        record.spareValue(index).setPartial(true);
        record.addSpare(index);
    }
}

bool RecordInspector::cut(Record &record, CellExtent &extent, unsigned cutAt) const
{
    const RecordSkippedHead *head = record.getRecordSkippedHead().get();
    if (extent.valuesStart == 0 || !head || !head->isValid(RecordSkippedHead::HEADER_SIZE)
        || cutAt < head->getHeaderSizeOffset() + static_cast<unsigned long long>(head->getHeaderSize())
        || cutAt > extent.recordEnd)
        return false;
    auto reachesPast = [&](const FieldValue &value, unsigned index) {
        unsigned long long start = index == 0 ? value.getLocalOffset()
                                              : extent.valuesStart + static_cast<unsigned long long>(value.getLocalOffset());
        return start + value.getLocalSize() > cutAt || value.isPartial();
    };
    bool survives = false;
    for (unsigned index : record.getAllFieldIndexes()) {
        const FieldValue &value = *record.getFieldValueByFieldIndex(index);
        survives = survives
            || (static_cast<int>(index) != integerPrimaryKeyFieldIndex_ && !value.isNull() && !reachesPast(value, index));
    }
    if (!survives)
        return false;
    for (unsigned index = 0; index < fieldNames_.size(); ++index) {
        std::shared_ptr<FieldValue> value = record.getFieldValueByFieldIndex(index);
        if (value && reachesPast(*value, index)) {
            value->setNull(record.getPageNumber(), index, fieldNames_[index], value->getLocalOffset(), 0);
            value->setPartial(true);
        }
    }
    nullMissing(record);
    record.setPartial(true);
    extent.end = extent.recordEnd = cutAt;
    return true;
}

void RecordInspector::beginPage()
{
    FreedCellHead::beginPage();
}

LocalPayload RecordInspector::localPayload() const
{
    LocalPayload local;
    local.usableSize = usableSize_;
    local.minLocal = minLocal_;
    local.maxLocal = maxLocal_;
    return local;
}

OverflowChain RecordInspector::overflowChain() const
{
    return OverflowChain(database_, localPayload(), pages_, pageSize_, pageMap_);
}

std::vector<long long> RecordInspector::overflowPointerCandidates(long long pointerOffset) const
{
    return overflowChain().pointerCandidates(pointerOffset);
}

bool RecordInspector::rebuild(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes,
                              unsigned offset, unsigned serialTypeBytes, Record &record, CellExtent &extent) const
{
    Incident incident;
    return rebuildRecord(pageNumber, page, serialTypes, offset, serialTypeBytes, 0, false, record, extent, incident)
        == REBUILT;
}

bool RecordInspector::rebuildLive(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes,
                                  unsigned offset, unsigned serialTypeBytes, unsigned cellStart, Record &record,
                                  CellExtent &extent) const
{
    Incident incident;
    return rebuildRecord(pageNumber, page, serialTypes, offset, serialTypeBytes, cellStart, false, record, extent,
                         incident)
        == REBUILT;
}

bool RecordInspector::deletedCellStartsAt(const unsigned char *page, unsigned at) const
{
    // Rebuilding only reads the page.
    char *bytes = const_cast<char *>(reinterpret_cast<const char *>(page));
    std::vector<long long> serialTypes;
    Record record;
    for (unsigned headBytes = btree::SHORTEST_CELL_HEAD; headBytes <= btree::LONGEST_CELL_HEAD; ++headBytes) {
        unsigned serialTypeBytes = 0;
        CellExtent extent;
        Incident incident;
        if (probe(bytes, at + headBytes, serialTypes, serialTypeBytes) == PROBE_ACCEPTED
            && rebuildRecord(0, bytes, serialTypes, at + headBytes, serialTypeBytes, 0, true, record, extent, incident)
                == REBUILT
            && extent.start == at)
            return true;
    }
    return false;
}

void RecordInspector::inspectFieldValues(unsigned pageNumber, char *page,
                                         const std::vector<long long> &serialTypes, unsigned offset,
                                         const unsigned &serialTypeBytes, std::shared_ptr<Record> &record,
                                         unsigned &valueBytes, Incident &incident) const
{
    CellExtent extent;
    incident.reset();
    beginPage();
    switch (rebuildRecord(pageNumber, page, serialTypes, offset, serialTypeBytes, 0, false, *record, extent, incident)) {
    case REBUILT: {
        unsigned values = 0;
        for (unsigned index : record->getAllFieldIndexes())
            values += record->getFieldValueByFieldIndex(index)->getLocalSize();
        valueBytes = values;
        return;
    }
    case DATA_PAST_END: {
        long long dataOffset = static_cast<long long>(offset) + serialTypeBytes;
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE,
                     "dataOffset[" + std::to_string(dataOffset) + "] overflow to pageLength[" + std::to_string(usableSize_) + "]!", SOURCE,
                     "inspectFieldValues", __LINE__);
        return;
    }
    case BAD_SERIAL_TYPE: {
        long long sum = 0;
        valueBytesOfFieldTypes(serialTypes, sum, &incident);
        return;
    }
    case NOT_A_RECORD:
        incident.set(Incident::FAIL_GENERAL, "no record of the table at offset[" + std::to_string(offset) + "]!", SOURCE,
                     "inspectFieldValues", __LINE__);
        return;
    case VALUES_FAILED:
        if (incident.succeeded())
            incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "values overflow to pageLength[" + std::to_string(usableSize_) + "]!",
                         SOURCE, "inspectFieldValues", __LINE__);
        return;
    }
}

void RecordInspector::parseValues(unsigned pageNumber, char *bytes, unsigned length,
                                  const std::vector<long long> &serialTypes, Record &record,
                                  unsigned &loopBytes, Incident &incident) const
{
    unsigned position = 0;
    loopBytes = 0;
    incident.reset();
    const RecordSkippedHead *head = record.getRecordSkippedHead().get();
    for (size_t k = 1; k <= serialTypes.size(); ++k) {
        if (k >= fieldNames_.size()) {
            table_->getFieldByFieldIndex(static_cast<unsigned>(k), incident);
            return;
        }
        unsigned index = static_cast<unsigned>(k);
        FieldValue &value = record.spareValue(index);
        unsigned valueBytes = 0;
        long long serialType = serialTypes[k - 1];
        if (static_cast<int>(k) == integerPrimaryKeyFieldIndex_ && serialType == 0) {
            // A rowid alias takes the cell's rowid wherever it stands.
            bool rowid = head && head->isValid(RecordSkippedHead::ROW_ID);
            value.setNull(pageNumber, index, fieldNames_[k], position, rowid ? head->getRowId() : 0);
        } else {
            int64_t code = value.read(bytes, length, position, pageNumber, index, fieldNames_[k], serialType, true,
                                      valueBytes);
            // Values cut by the end of the bytes are allowed: keep what was read.
            if (code == SqliteFacility::FAIL_OUT_OF_RANGE)
                break;
            if (code != Incident::SUCCEEDED) {
                incident.set(code, "Unknown FieldType[" + std::to_string(serialType) + "]!", "src/FieldValue", "parse", __LINE__);
                break;
            }
        }
        record.addSpare(index);
        position += valueBytes;
        loopBytes += valueBytes;
    }
}

} // namespace sqlite
} // namespace quelt
