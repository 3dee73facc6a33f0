#include "carve/RecordInspector.h"

#include "carve/SqliteFacility.h"

#include <algorithm>
#include <cstring>

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {

const char *const SOURCE = "src/RecordInspector";
// A reassembled payload is at most 8 MiB.
const long long MAX_REASSEMBLED = 8388608;

const uint8_t INTEGER = schema::Field::INTEGER;
const uint8_t REAL = schema::Field::REAL;
const uint8_t TEXT = schema::Field::TEXT;
const uint8_t BLOB = schema::Field::BLOB;

std::string n(long long value)
{
    return std::to_string(value);
}

} // namespace

RecordInspector::RecordInspector(Database *database, const schema::Table *table, bool seekOverflow)
    : database_(database), table_(table), seekOverflow_(seekOverflow)
{
    pages_ = database->getPages();
    pageSize_ = database->getPageSize();
    unsigned reserved = database->getReservedSpacePerPage();
    usableSize_ = pageSize_ > reserved ? pageSize_ - reserved : 0;
    Incident incident;
    calculateLocalIntervalOfTBTRecord(incident);
    tabulateOneByteTypes();
    Incident lookup;
    for (unsigned i = 0; i < table->getFieldNum(); ++i)
        fieldNames_.push_back(table->getFieldByFieldIndex(i, lookup).getFieldName());
}

void RecordInspector::calculateLocalIntervalOfTBTRecord(Incident &incident)
{
    const char *function = "calculateLocalIntervalOfTBTRecord";
    minLocal_ = maxLocal_ = 0;
    if (usableSize_ <= 35) {
        incident.set(Incident::FAIL_GENERAL, "UsableSize[" + n(usableSize_) + "] <= 35!", SOURCE, function, __LINE__);
        return;
    }
    unsigned c = (usableSize_ - 12) * minEmbeddedFraction_;
    if (c <= 23 * 255) {
        incident.set(Incident::FAIL_GENERAL, "UsableSize[" + n(usableSize_) + "] too small for a local payload!", SOURCE,
                     function, __LINE__);
        return;
    }
    minLocal_ = c / 255 - 23;
    maxLocal_ = usableSize_ - 35;
    incident.reset();
}

RecordInspector *RecordInspector::deduce(Database *database, const schema::Table *table, bool seekOverflow)
{
    const int rowidAlias = table->getRowidAliasIndex();
    RecordInspector *inspector = new RecordInspector(database, table, seekOverflow);
    Incident incident;
    for (unsigned i = 0; i < table->getFieldNum(); ++i) {
        const schema::Field &field = table->getFieldByFieldIndex(i, incident);
        FieldTypeInspector column(field.getTypeAffinity());
        if (!field.isNotNull())
            column.setNullable();
        if (static_cast<int>(i) == rowidAlias) {
            // A rowid alias is stored as NULL: its value is the cell's rowid.
            column.setFieldTypeMin(0);
            column.setFieldTypeMax(0);
            column.setNullable();
            inspector->integerPrimaryKeyFieldIndex_ = static_cast<int>(i);
        }
        inspector->fieldTypeInspectors_.push_back(column);
    }
    inspector->tabulateOneByteTypes();
    return inspector;
}

bool RecordInspector::inspect(char *page, unsigned offset, std::vector<long long> &serialTypes,
                              unsigned &serialTypeBytes, Incident &incident) const
{
    switch (probe(page, offset, serialTypes, serialTypeBytes)) {
    case PROBE_ACCEPTED:
        incident.reset();
        return true;
    case PROBE_REJECTED:
        incident.reset();
        return false;
    case PROBE_PAST_END:
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "Page offset[" + n(offset) + "] overflow to pageLength[" + n(usableSize_) + "]!",
                     SOURCE, "inspect", __LINE__);
        return false;
    case PROBE_TOO_FEW_FIELDS:
        incident.set(Incident::FAIL_GENERAL, "FieldNum[" + n(fieldTypeInspectors_.size()) + "] < 2, cannot inspect!", SOURCE,
                     "inspect", __LINE__);
        return false;
    default:
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "", SOURCE, "inspect", __LINE__);
        return false;
    }
}

RecordInspector::Probe RecordInspector::probeColumns(const unsigned char *bytes, unsigned available,
                                                     std::vector<long long> &serialTypes,
                                                     unsigned &serialTypeBytes) const
{
    // Each serial type is tested as soon as it is read. Stopping at a
    // rejection finds the same records as reading all of them first: when
    // the serial types from this offset run past the usable end, so do those
    // from every later offset of the page (a varint never ends later for
    // starting earlier), and the page can hold no record from here on.
    size_t count = fieldTypeInspectors_.size();
    unsigned used = 0;
    for (size_t column = 1; column < count; ++column) {
        if (used >= available)
            return PROBE_CUT;
        long long serialType = bytes[used];
        if (serialType < 0x80) {
            if (!oneByteAccepted_[column * ONE_BYTE_TYPES + serialType])
                return PROBE_REJECTED;
            ++used;
            continue;
        }
        unsigned consumed = 0;
        if (!SqliteFacility::decodeVarint(bytes + used, available - used, serialType, consumed))
            return PROBE_CUT;
        used += consumed;
        if (!fieldTypeInspectors_[column].inspect(serialType))
            return PROBE_REJECTED;
    }
    // Accepted, which is rare: read the serial types again, into the vector.
    serialTypes.clear();
    for (unsigned at = 0; at < used;) {
        long long serialType = 0;
        unsigned consumed = 0;
        SqliteFacility::decodeVarint(bytes + at, used - at, serialType, consumed);
        serialTypes.push_back(serialType);
        at += consumed;
    }
    serialTypeBytes = used;
    return PROBE_ACCEPTED;
}

void RecordInspector::pushBack(const FieldTypeInspector &inspector)
{
    fieldTypeInspectors_.push_back(inspector);
    tabulateOneByteTypes();
}

void RecordInspector::tabulateOneByteTypes()
{
    oneByteAccepted_.assign(std::max<size_t>(2, fieldTypeInspectors_.size()) * ONE_BYTE_TYPES, 0);
    for (size_t column = 0; column < fieldTypeInspectors_.size(); ++column) {
        for (unsigned t = 0; t < ONE_BYTE_TYPES; ++t)
            oneByteAccepted_[column * ONE_BYTE_TYPES + t] = fieldTypeInspectors_[column].inspect(t);
    }
    firstOnlyNull_ = false;
    if (!fieldTypeInspectors_.empty() && oneByteAccepted_[0]) {
        uint8_t affinity = fieldTypeInspectors_[0].getTypeAffinity();
        firstOnlyNull_ = affinity != TEXT && affinity != BLOB
            && std::none_of(oneByteAccepted_.begin() + 1, oneByteAccepted_.begin() + ONE_BYTE_TYPES,
                            [](uint8_t accepted) { return accepted != 0; });
    }
}

unsigned RecordInspector::speculateFirstFieldTypeAndValue(
    unsigned pageNumber, char *page, const RecordSkippedHead *head, unsigned dataOffset,
    unsigned &firstFieldTypeBytes, long long &firstFieldType, unsigned &firstValueBytes,
    std::shared_ptr<FieldValue> &firstValue, Incident &incident) const
{
    if (dataOffset >= usableSize_) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "dataOffset[" + n(dataOffset) + "] overflow to pageLength[" + n(usableSize_) + "]!",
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
                incident->set(Incident::FAIL_GENERAL, "fieldType[" + n(t) + problem, SOURCE, "inspectFieldValues",
                              __LINE__);
            return false;
        }
        sum += static_cast<long long>(length);
    }
    return true;
}

namespace {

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

} // namespace

bool RecordInspector::settleFromHead(const unsigned char *page, RecordSkippedHead &head, unsigned offset,
                                     unsigned serialTypeBytes, unsigned long long sum, FirstColumn &first) const
{
    unsigned needed = RecordSkippedHead::ROW_ID | RecordSkippedHead::HEADER_SIZE | RecordSkippedHead::FIRST_FIELD_TYPE;
    if (!head.isValid(needed))
        return false;
    long long type = head.getFirstFieldType();
    unsigned long long bytes = 0;
    if (fieldTypeInspectors_.empty() || !fieldTypeInspectors_[0].inspect(type)
        || !SqliteFacility::valueLength(type, bytes))
        return false;
    // The header size byte must count exactly the serial types read.
    long long headerSize = static_cast<long long>(offset - head.getHeaderSizeOffset()) + serialTypeBytes;
    if (head.getHeaderSize() != headerSize)
        return false;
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

unsigned long long RecordInspector::localSizeOf(unsigned long long payload) const
{
    unsigned long long local = minLocal_ + (payload - minLocal_) % (usableSize_ - 4);
    return local > maxLocal_ ? minLocal_ : local;
}

namespace {

// The end of the intact cell that starts at `at` and ends by limit (payload
// size, rowid, a header whose serial types add up to the payload size), or 0.
unsigned long long intactCellEnd(const unsigned char *page, unsigned long long at, unsigned long long limit)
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
        || headerSize < 2 || payload < headerSize || static_cast<unsigned long long>(payload) > limit - header)
        return 0;
    unsigned long long values = 0;
    for (unsigned long long typeAt = header + bytes; typeAt < header + headerSize; typeAt += bytes) {
        unsigned long long length = 0;
        if (!SqliteFacility::decodeVarint(page + typeAt, static_cast<unsigned>(header + headerSize - typeAt), type, bytes)
            || !SqliteFacility::valueLength(type, length))
            return 0;
        values += length;
    }
    bool whole = static_cast<unsigned long long>(payload) == static_cast<unsigned long long>(headerSize) + values;
    return whole ? header + static_cast<unsigned long long>(payload) : 0;
}

// The bytes from `from` to `to` that the freeblock header left of a cell
// head must read as the varints settled for it: the payload size from the
// cell's start to rowidAt, a rowid up to headerAt, then the header size.
bool survivorsMatch(const unsigned char *page, unsigned from, unsigned to, unsigned long long payload,
                    unsigned rowidAt, unsigned headerAt, unsigned long long headerSize, unsigned headerBytes)
{
    unsigned start = rowidAt - SqliteFacility::varintLength(payload);
    for (unsigned at = from; at < to; ++at) {
        bool matches = true;
        if (at < rowidAt)
            matches = page[at] == varintByte(payload, rowidAt - start, at - start);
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
    std::vector<int32_t> ends; // -1: not yet known

    unsigned long long endAt(const unsigned char *of, unsigned long long at, unsigned usable)
    {
        if (page != of || ends.size() != usable) {
            page = of;
            ends.assign(usable, -1);
        }
        if (ends[at] < 0)
            ends[at] = static_cast<int32_t>(intactCellEnd(of, at, usable));
        return static_cast<unsigned long long>(ends[at]);
    }
};

thread_local IntactCellEnds intactCellEnds;

} // namespace

void RecordInspector::beginPage()
{
    intactCellEnds.page = nullptr;
}

// A freed cell merged into the freeblock of the cell before it is followed
// in that freeblock by the next freed cell: one with its own stale
// freeblock header (whose size ends with the freeblock) or one left whole.
// The first such cell start from `from` on, up to `from + longest`, or 0.
unsigned long long RecordInspector::mergedCellEnd(const unsigned char *page, unsigned long long from,
                                                  unsigned long long longest, unsigned blockEnd) const
{
    const unsigned FREEBLOCK_HEADER = 4;
    for (unsigned long long at = from; at <= from + longest && at + FREEBLOCK_HEADER <= blockEnd; ++at) {
        unsigned size = (page[at + 2] << 8) | page[at + 3];
        if (size >= FREEBLOCK_HEADER && at + size == blockEnd)
            return at;
        unsigned long long end = intactCellEnds.endAt(page, at, usableSize_);
        if (end != 0 && end <= blockEnd)
            return at;
    }
    return 0;
}

// The first serial type when the varint that ends at offset, and the
// header size before it, lie from `from` on (so that the header size is
// checked against the serial types read) and the first column takes it.
bool RecordInspector::survivingType(const unsigned char *page, unsigned from, unsigned offset, long long &type,
                                   unsigned long long &bytes) const
{
    const unsigned LONGEST_VARINT = 9;
    if (offset <= from + 1 || (page[offset - 1] & 0x80) != 0)
        return false;
    unsigned begin = offset - 1;
    while (begin > from && offset - begin < LONGEST_VARINT && (page[begin - 1] & 0x80) != 0)
        --begin;
    if (begin <= from || (page[begin - 1] & 0x80) != 0)
        return false;
    unsigned consumed = 0;
    return SqliteFacility::decodeVarint(page + begin, offset - begin, type, consumed) && consumed == offset - begin
        && fieldTypeInspectors_[0].inspect(type) && SqliteFacility::valueLength(type, bytes);
}

// A deleted cell's first four bytes hold the freeblock's next offset and
// size; the size is the old cell's (unless free space next to it was merged
// in). headBytes is the guessed length of the cell's varints before the
// second serial type: payload size, rowid, header size and first type.
bool RecordInspector::tryFreeblockHead(const unsigned char *page, unsigned offset, unsigned headBytes,
                                       unsigned serialTypeBytes, unsigned long long sum, RecordSkippedHead &head,
                                       FirstColumn &first) const
{
    const unsigned FREEBLOCK_HEADER = 4;
    const unsigned LEAF_HEADER = 8;
    if (offset < headBytes + LEAF_HEADER)
        return false;
    unsigned start = offset - headBytes;
    unsigned next = (page[start] << 8) | page[start + 1];
    unsigned size = (page[start + 2] << 8) | page[start + 3];
    unsigned blockEnd = start + size;
    if (size < headBytes + serialTypeBytes || blockEnd > usableSize_
        || (next != 0 && (next < blockEnd || next >= usableSize_)))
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
        uint8_t affinity = fieldTypeInspectors_[0].getTypeAffinity();
        // A number takes at most 8 bytes.
        unsigned long long longest = affinity == TEXT || affinity == BLOB ? blockEnd : 8;
        unsigned long long end = mergedCellEnd(page, least, longest, blockEnd);
        if (end == 0)
            end = blockEnd;
        if (end < least)
            return false;
        bytes = end - least;
        long long all[4];
        unsigned found = typesOfLength(affinity, bytes, all);
        for (unsigned i = 0; i < found; ++i) {
            if (fieldTypeInspectors_[0].inspect(all[i]))
                types[count++] = all[i];
        }
        if (count == 0)
            return false;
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
    bool overflows = maxLocal_ != 0 && payload > maxLocal_;
    // Only a first value of known size leaves the payload size to the
    // serial types alone, as an overflowing cell needs.
    if (overflows && !sized)
        return false;
    unsigned payloadBytes = SqliteFacility::varintLength(static_cast<unsigned long long>(payload));
    if (headBytes < payloadBytes + headerBytes + typeBytes + 1
        || headBytes > payloadBytes + headerBytes + typeBytes + 9)
        return false;
    unsigned rowidBytes = headBytes - payloadBytes - headerBytes - typeBytes;
    if (sized) {
        // A cell that ends before its freeblock does shares it with the
        // next freed cell; without a surviving serial type to vouch for the
        // head, that cell must start right there.
        unsigned long long onPage = overflows ? localSizeOf(payload) + 4 : static_cast<unsigned long long>(payload);
        unsigned long long cellEnd = start + payloadBytes + rowidBytes + onPage;
        if (cellEnd > blockEnd
            || (cellEnd < blockEnd && firstOnlyNull_ && mergedCellEnd(page, cellEnd, 0, blockEnd) != cellEnd))
            return false;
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
    return true;
}

bool RecordInspector::settleFromFreeblock(const unsigned char *page, unsigned offset, unsigned serialTypeBytes,
                                          unsigned long long sum, RecordSkippedHead &head, FirstColumn &first) const
{
    // Payload size up to 3 bytes, rowid up to 9, header size up to 2, a
    // first serial type of a value on the page up to 3.
    const unsigned SHORTEST = 4;
    const unsigned LONGEST = 17;
    for (unsigned headBytes = SHORTEST; headBytes <= LONGEST; ++headBytes) {
        if (tryFreeblockHead(page, offset, headBytes, serialTypeBytes, sum, head, first))
            return true;
    }
    return false;
}

void RecordInspector::addFirstValue(unsigned pageNumber, char *page, unsigned dataOffset, const FirstColumn &first,
                                    Record &record) const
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
    } else if (value.read(page, usableSize_, dataOffset, pageNumber, 0, name, first.type, true, valueBytes)
               != Incident::SUCCEEDED) {
        return;
    }
    record.addSpare(0);
}

bool RecordInspector::holdsAValue(const Record &record, const FirstColumn &first) const
{
    for (unsigned index : record.getAllFieldIndexes()) {
        if (static_cast<int>(index) == integerPrimaryKeyFieldIndex_ || (index == 0 && !first.typeKnown))
            continue;
        if (!record.getFieldValueByFieldIndex(index)->isNull())
            return true;
    }
    return false;
}

RecordInspector::Rebuilt RecordInspector::rebuildRecord(unsigned pageNumber, char *page,
                                                        const std::vector<long long> &serialTypes, unsigned offset,
                                                        unsigned serialTypeBytes, Record &record,
                                                        CellExtent &extent, Incident &incident) const
{
    record.clear();
    record.setPageNumber(pageNumber);
    RecordSkippedHead &head = record.reusableHead();
    head.read(page, offset);

    long long dataOffset = static_cast<long long>(offset) + serialTypeBytes;
    if (dataOffset >= usableSize_ || fieldNames_.empty())
        return DATA_PAST_END;
    long long sum = 0;
    if (!valueBytesOfFieldTypes(serialTypes, sum, nullptr))
        return BAD_SERIAL_TYPE;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    FirstColumn first;
    unsigned long long values = static_cast<unsigned long long>(sum);
    if (!settleFromHead(bytes, head, offset, serialTypeBytes, values, first)
        && !settleFromFreeblock(bytes, offset, serialTypeBytes, values, head, first))
        return NOT_A_RECORD;

    addFirstValue(pageNumber, page, static_cast<unsigned>(dataOffset), first, record);
    long long firstBytes = static_cast<long long>(first.bytes);
    long long valuesStart = dataOffset + firstBytes;
    unsigned loopBytes = 0;
    bool inPlace = !seekOverflow_ || maxLocal_ == 0 || first.payload <= maxLocal_;
    if (valuesStart > usableSize_)
        return VALUES_FAILED;
    if (inPlace) {
        parseValues(pageNumber, page + valuesStart, static_cast<unsigned>(usableSize_ - valuesStart), serialTypes,
                    record, loopBytes, incident);
    } else if (!serveyOverflowedRecord(pageNumber, page, serialTypes, dataOffset, first.headerSize,
                                       first.payload, firstBytes, record, loopBytes, incident)) {
        return VALUES_FAILED;
    }
    if (!incident.succeeded())
        return VALUES_FAILED;
    if (!holdsAValue(record, first))
        return NOT_A_RECORD;
    extent.start = first.cellStart;
    long long end = valuesStart + loopBytes;
    if (!inPlace) {
        // The cell's local part and its overflow page number.
        long long local = minLocal_ + (first.payload - minLocal_) % (usableSize_ - 4);
        end = (dataOffset - first.headerSize) + (local > maxLocal_ ? minLocal_ : local) + 4;
    }
    extent.end = static_cast<unsigned>(std::min<long long>(end, usableSize_));
    extent.recordEnd = inPlace ? extent.end : std::max(extent.end, 4u) - 4;
    return REBUILT;
}

bool RecordInspector::rebuild(unsigned pageNumber, char *page, const std::vector<long long> &serialTypes,
                              unsigned offset, unsigned serialTypeBytes, Record &record, CellExtent &extent) const
{
    Incident incident;
    return rebuildRecord(pageNumber, page, serialTypes, offset, serialTypeBytes, record, extent, incident)
        == REBUILT;
}

void RecordInspector::inspectFieldValues(unsigned pageNumber, char *page,
                                         const std::vector<long long> &serialTypes, unsigned offset,
                                         const unsigned &serialTypeBytes, std::shared_ptr<Record> &record,
                                         unsigned &valueBytes, Incident &incident) const
{
    CellExtent extent;
    incident.reset();
    beginPage();
    switch (rebuildRecord(pageNumber, page, serialTypes, offset, serialTypeBytes, *record, extent, incident)) {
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
                     "dataOffset[" + n(dataOffset) + "] overflow to pageLength[" + n(usableSize_) + "]!", SOURCE,
                     "inspectFieldValues", __LINE__);
        return;
    }
    case BAD_SERIAL_TYPE: {
        long long sum = 0;
        valueBytesOfFieldTypes(serialTypes, sum, &incident);
        return;
    }
    case NOT_A_RECORD:
        incident.set(Incident::FAIL_GENERAL, "no record of the table at offset[" + n(offset) + "]!", SOURCE,
                     "inspectFieldValues", __LINE__);
        return;
    case VALUES_FAILED:
        if (incident.succeeded())
            incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "values overflow to pageLength[" + n(usableSize_) + "]!",
                         SOURCE, "inspectFieldValues", __LINE__);
        return;
    }
}

std::vector<long long> RecordInspector::overflowPointerCandidates(long long pointerOffset) const
{
    long long usable = usableSize_;
    if (pointerOffset >= usable - 7)
        return {usable - 4};
    std::vector<long long> candidates;
    for (int d : {0, 1, 2, -1, 3, -2, -3})
        candidates.push_back(pointerOffset + d);
    return candidates;
}

std::vector<unsigned> RecordInspector::longestChain(const char *file, char *page,
                                                    const std::vector<long long> &candidates,
                                                    long long overflowBytes, long long &winner) const
{
    std::vector<unsigned> best;
    std::vector<unsigned> chain;
    winner = -1;
    for (long long position : candidates) {
        unsigned q = SqliteFacility::readBe32(page + position);
        if (q < 2 || q > pages_)
            continue;
        chain.clear();
        // Bounded by the overflow size, which is below the reassembly cap:
        // a chain that names itself cannot loop for ever.
        for (long long reach = 3;;) {
            chain.push_back(q);
            reach += usableSize_;
            if (reach > overflowBytes)
                break;
            q = SqliteFacility::readBe32(file + static_cast<size_t>(q - 1) * pageSize_);
            if (q < 2 || q > pages_)
                break;
        }
        if (chain.size() > best.size()) {
            best.swap(chain);
            winner = position;
        }
    }
    return best;
}

bool RecordInspector::serveyOverflowedRecord(unsigned pageNumber, char *page,
                                             const std::vector<long long> &serialTypes, long long dataOffset,
                                             long long headerSize, long long payload, long long firstValueBytes,
                                             Record &record, unsigned &loopBytes, Incident &incident) const
{
    long long usable = usableSize_;
    long long h = headerSize;
    long long local = minLocal_ + (payload - minLocal_) % (usable - 4);
    if (local > maxLocal_)
        local = minLocal_;
    if (local <= h || local <= 3) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "localSize[" + n(local) + "] <= headerSize[" + n(h) + "] or 3!", SOURCE,
                     "serveyOverflowedRecord", __LINE__);
        return false;
    }
    long long recordStart = dataOffset - h;
    long long pointerOffset = recordStart + local;
    if (pointerOffset <= 10) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "overflowPageNumberOffset[" + n(pointerOffset) + "] <= 10!", SOURCE,
                     "serveyLocalPartOfOverflowedRecord", __LINE__);
        return false;
    }
    if (pointerOffset >= usable) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "overflowPageNumberOffset[" + n(pointerOffset) + "] + 4 > pageLength[" + n(usable) + "]!",
                     SOURCE, "serveyLocalPartOfOverflowedRecord", __LINE__);
        return false;
    }
    char *valuesInPlace = page + dataOffset + firstValueBytes;
    unsigned inPlaceLength = static_cast<unsigned>(usable - dataOffset - firstValueBytes);
    long long total = payload - h;
    // Too large to reassemble: whatever chain were found, the values would
    // be read from the page, so the chains are not walked.
    if (total > MAX_REASSEMBLED) {
        parseValues(pageNumber, valuesInPlace, inPlaceLength, serialTypes, record, loopBytes, incident);
        return true;
    }
    Incident loading;
    std::shared_ptr<char> data = database_->getData(loading);
    long long winner = -1;
    std::vector<unsigned> chain;
    if (data)
        chain = longestChain(data.get(), page, overflowPointerCandidates(pointerOffset), payload - local, winner);
    if (chain.empty()) {
        parseValues(pageNumber, valuesInPlace, inPlaceLength, serialTypes, record, loopBytes, incident);
        return true;
    }
    local = winner - recordStart;
    if (total <= local) {
        parseValues(pageNumber, valuesInPlace, inPlaceLength, serialTypes, record, loopBytes, incident);
        return true;
    }
    if (local <= h + firstValueBytes) {
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "tunedLocalSize[" + n(local) + "] <= headerSize[" + n(h) + "] + firstValueBytes["
                             + n(firstValueBytes) + "]!",
                     SOURCE, "serveyOverflowedRecord", __LINE__);
        return false;
    }
    const char *file = data.get();
    // Only the bytes that the chain can supply are allocated.
    size_t perPage = usableSize_ - 4;
    size_t available = static_cast<size_t>(local - h) + chain.size() * perPage;
    std::vector<char> values(std::min(static_cast<size_t>(total), available));
    size_t copied = static_cast<size_t>(local - h);
    std::memcpy(values.data(), page + dataOffset, copied);
    for (unsigned q : chain) {
        if (copied >= values.size())
            break;
        size_t part = std::min(perPage, values.size() - copied);
        std::memcpy(values.data() + copied, file + static_cast<size_t>(q - 1) * pageSize_ + 4, part);
        copied += part;
    }
    parseValues(pageNumber, values.data() + firstValueBytes, static_cast<unsigned>(copied - firstValueBytes),
                serialTypes, record, loopBytes, incident);
    return true;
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
                incident.set(code, "Unknown FieldType[" + n(serialType) + "]!", "src/FieldValue", "parse", __LINE__);
                break;
            }
        }
        record.addSpare(index);
        position += valueBytes;
        loopBytes += valueBytes;
    }
}

FieldTypeInspector *RecordInspector::inspectorOf(const std::string &fieldName, const char *function,
                                                 Incident &incident)
{
    unsigned index = table_->getFieldIndex(fieldName, incident);
    if (!incident.succeeded())
        return nullptr;
    if (index >= fieldTypeInspectors_.size()) {
        incident.set(Incident::FAIL_GENERAL, "fieldIndex[" + n(index) + "] overflow to Fields[" + n(fieldTypeInspectors_.size()) + "]!",
                     SOURCE, function, __LINE__);
        return nullptr;
    }
    return &fieldTypeInspectors_[index];
}

bool RecordInspector::setIntegerFieldValueDomain(const std::string &fieldName, unsigned domain,
                                                 Incident &incident)
{
    FieldTypeInspector *column = inspectorOf(fieldName, "setIntegerFieldValueDomain", incident);
    if (column) {
        column->setIntegerFieldValueDomain(domain);
        tabulateOneByteTypes();
    }
    return column != nullptr;
}

bool RecordInspector::setFieldTypeMin(const std::string &fieldName, long long min, Incident &incident)
{
    FieldTypeInspector *column = inspectorOf(fieldName, "setFieldTypeMin", incident);
    if (column) {
        column->setFieldTypeMin(min);
        tabulateOneByteTypes();
    }
    return column != nullptr;
}

bool RecordInspector::setFieldTypeMax(const std::string &fieldName, long long max, Incident &incident)
{
    FieldTypeInspector *column = inspectorOf(fieldName, "setFieldTypeMax", incident);
    if (column) {
        column->setFieldTypeMax(max);
        tabulateOneByteTypes();
    }
    return column != nullptr;
}

std::ostream &operator<<(std::ostream &out, const RecordInspector &inspector)
{
    out << "Page Length: " << inspector.getUsableSize() << std::endl;
    const std::vector<FieldTypeInspector> &columns = inspector.getFieldTypeInspectors();
    for (size_t i = 0; i < columns.size(); ++i)
        out << i << ": " << columns[i] << std::endl;
    return out;
}

} // namespace sqlite
} // namespace quelt
