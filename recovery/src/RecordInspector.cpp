#include "RecordInspector.h"

#include "SqliteFacility.h"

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
        incident.set(-1, "UsableSize[" + n(usableSize_) + "] <= 35!", SOURCE, function, __LINE__);
        return;
    }
    unsigned c = (usableSize_ - 12) * minEmbeddedFraction_;
    if (c <= 23 * 255) {
        incident.set(-1, "UsableSize[" + n(usableSize_) + "] too small for a local payload!", SOURCE,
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
        incident.set(-2, "Page offset[" + n(offset) + "] overflow to pageLength[" + n(usableSize_) + "]!",
                     SOURCE, "inspect", __LINE__);
        return false;
    case PROBE_TOO_FEW_FIELDS:
        incident.set(-1, "FieldNum[" + n(fieldTypeInspectors_.size()) + "] < 2, cannot inspect!", SOURCE,
                     "inspect", __LINE__);
        return false;
    default:
        incident.set(-2, "", SOURCE, "inspect", __LINE__);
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
}

unsigned RecordInspector::speculateFirstFieldTypeAndValue(
    unsigned pageNumber, char *page, const RecordSkippedHead *head, unsigned dataOffset,
    unsigned &firstFieldTypeBytes, long long &firstFieldType, unsigned &firstValueBytes,
    std::shared_ptr<FieldValue> &firstValue, Incident &incident) const
{
    if (dataOffset >= usableSize_) {
        incident.set(-2, "dataOffset[" + n(dataOffset) + "] overflow to pageLength[" + n(usableSize_) + "]!",
                     SOURCE, "speculateFirstFieldTypeAndValue", __LINE__);
        return 0;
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
        return 15;
    }
    // A REAL column is always read as serial type 7; the others only when the
    // head's type is of the column's class.
    if (affinity == REAL)
        firstFieldType = 7;
    else if ((affinity == INTEGER && SqliteFacility::isFieldTypeInteger(t)) || textOrBlob)
        firstFieldType = t;
    else
        return 1;
    bool partial = false;
    unsigned valueBytes = 0;
    Incident decoding;
    std::shared_ptr<FieldValue> value = FieldValue::parse(page, usableSize_, dataOffset, pageNumber, 0, name,
                                                          firstFieldType, false, partial, valueBytes, decoding);
    if (!value)
        return affinity == REAL ? 3 : 1;
    firstValueBytes = valueBytes;
    firstValue = value;
    return 15;
}

bool RecordInspector::valueBytesOfFieldTypes(const std::vector<long long> &serialTypes, long long &sum,
                                             Incident &incident) const
{
    static const unsigned FIXED[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    sum = 0;
    for (long long t : serialTypes) {
        const char *problem = nullptr;
        if (t < 0)
            problem = "] < 0!";
        else if (t == 10 || t == 11)
            problem = "] unused!";
        else if (t >= 2147483647)
            problem = "] too long!";
        if (problem) {
            incident.set(-1, "fieldType[" + n(t) + problem, SOURCE, "inspectFieldValues", __LINE__);
            return false;
        }
        sum += t < 10 ? FIXED[t] : (t - 12) / 2;
    }
    return true;
}

void RecordInspector::inspectFieldValues(unsigned pageNumber, char *page,
                                         const std::vector<long long> &serialTypes, unsigned offset,
                                         const unsigned &serialTypeBytes, std::shared_ptr<Record> &record,
                                         unsigned &valueBytes, Incident &incident) const
{
    record->clear();
    record->setPageNumber(pageNumber);
    std::shared_ptr<RecordSkippedHead> head = RecordSkippedHead::parse(page, offset);
    record->setRecordSkippedHead(head);

    long long dataOffset = static_cast<long long>(offset) + serialTypeBytes;
    if (dataOffset >= usableSize_) {
        incident.set(-2, "dataOffset[" + n(dataOffset) + "] overflow to pageLength[" + n(usableSize_) + "]!",
                     SOURCE, "inspectFieldValues", __LINE__);
        return;
    }
    unsigned firstFieldTypeBytes = 1;
    long long firstFieldType = 0;
    unsigned firstValueBytes = 0;
    std::shared_ptr<FieldValue> firstValue;
    unsigned settled = speculateFirstFieldTypeAndValue(pageNumber, page, head.get(),
                                                       static_cast<unsigned>(dataOffset), firstFieldTypeBytes,
                                                       firstFieldType, firstValueBytes, firstValue, incident);
    if (settled & 8)
        record->add(firstValue);

    long long headerSize = static_cast<long long>(serialTypeBytes) + firstFieldTypeBytes + 1;
    if (headerSize > 127)
        ++headerSize;
    long long sum = 0;
    if (!valueBytesOfFieldTypes(serialTypes, sum, incident))
        return;
    long long first = (settled & 4) ? firstValueBytes : 0;
    long long payload = headerSize + sum + first;
    if (head->isValid(RecordSkippedHead::RECORD_SIZE)
        && (static_cast<unsigned long long>(head->getRecordSize()) ^ static_cast<unsigned long long>(payload)) < 4)
        payload = head->getRecordSize();

    unsigned loopBytes = 0;
    long long valuesStart = dataOffset + first;
    if (!seekOverflow_ || maxLocal_ == 0 || payload <= maxLocal_) {
        parseValues(pageNumber, page + valuesStart, static_cast<unsigned>(usableSize_ - valuesStart),
                    serialTypes, *record, loopBytes, incident);
    } else if (!serveyOverflowedRecord(pageNumber, page, serialTypes, dataOffset, headerSize, payload, first,
                                       *record, loopBytes, incident)) {
        return;
    }
    if (!incident.succeeded())
        return;
    valueBytes = static_cast<unsigned>(loopBytes + first);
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
        incident.set(-2, "localSize[" + n(local) + "] <= headerSize[" + n(h) + "] or 3!", SOURCE,
                     "serveyOverflowedRecord", __LINE__);
        return false;
    }
    long long recordStart = dataOffset - h;
    long long pointerOffset = recordStart + local;
    if (pointerOffset <= 10) {
        incident.set(-2, "overflowPageNumberOffset[" + n(pointerOffset) + "] <= 10!", SOURCE,
                     "serveyLocalPartOfOverflowedRecord", __LINE__);
        return false;
    }
    if (pointerOffset >= usable) {
        incident.set(-2, "overflowPageNumberOffset[" + n(pointerOffset) + "] + 4 > pageLength[" + n(usable) + "]!",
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
        incident.set(-2, "tunedLocalSize[" + n(local) + "] <= headerSize[" + n(h) + "] + firstValueBytes["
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
    for (size_t k = 1; k <= serialTypes.size(); ++k) {
        if (k >= fieldNames_.size()) {
            table_->getFieldByFieldIndex(static_cast<unsigned>(k), incident);
            return;
        }
        bool partial = false;
        unsigned valueBytes = 0;
        std::shared_ptr<FieldValue> value =
            FieldValue::parse(bytes, length, position, pageNumber, static_cast<unsigned>(k), fieldNames_[k],
                              serialTypes[k - 1], true, partial, valueBytes, incident);
        if (!value)
            break;
        record.add(value);
        position += valueBytes;
        loopBytes += valueBytes;
    }
    // Values cut by the end of the bytes are allowed: keep what was read.
    if (incident.getCode() == -2)
        incident.reset();
}

FieldTypeInspector *RecordInspector::inspectorOf(const std::string &fieldName, const char *function,
                                                 Incident &incident)
{
    unsigned index = table_->getFieldIndex(fieldName, incident);
    if (!incident.succeeded())
        return nullptr;
    if (index >= fieldTypeInspectors_.size()) {
        incident.set(-1, "fieldIndex[" + n(index) + "] overflow to Fields[" + n(fieldTypeInspectors_.size()) + "]!",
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
