#include "carve/RecordInspector.h"

#include "carve/BtreePage.h"
#include "carve/SqliteFacility.h"
#include "carve/UsableSize.h"

#include <algorithm>

namespace quelt {
namespace sqlite {

using common::Incident;

namespace {

const char *const SOURCE = "src/RecordInspector";

const uint8_t TEXT = schema::Field::TEXT;
const uint8_t BLOB = schema::Field::BLOB;

} // namespace

RecordInspector::RecordInspector(Database *database, const schema::Table *table, bool seekOverflow)
    : database_(database), table_(table), seekOverflow_(seekOverflow)
{
    pages_ = database->getPages();
    pageSize_ = database->getPageSize();
    usableSize_ = UsableSize::of(*database);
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
    if (btree::embeddedPayload(usableSize_, btree::LEAF_PAYLOAD_FRACTION) <= 0) {
        incident.set(Incident::FAIL_GENERAL, "UsableSize[" + std::to_string(usableSize_) + "] <= 35!", SOURCE, function, __LINE__);
        return;
    }
    unsigned c = (usableSize_ - 12) * minEmbeddedFraction_;
    if (c <= 23 * 255) {
        incident.set(Incident::FAIL_GENERAL, "UsableSize[" + std::to_string(usableSize_) + "] too small for a local payload!", SOURCE,
                     function, __LINE__);
        return;
    }
    minLocal_ = static_cast<unsigned>(btree::embeddedPayload(usableSize_, minEmbeddedFraction_));
    maxLocal_ = static_cast<unsigned>(btree::embeddedPayload(usableSize_, btree::LEAF_PAYLOAD_FRACTION));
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
        incident.set(SqliteFacility::FAIL_OUT_OF_RANGE, "Page offset[" + std::to_string(offset) + "] overflow to pageLength[" + std::to_string(usableSize_) + "]!",
                     SOURCE, "inspect", __LINE__);
        return false;
    case PROBE_TOO_FEW_FIELDS:
        incident.set(Incident::FAIL_GENERAL, "FieldNum[" + std::to_string(fieldTypeInspectors_.size()) + "] < 2, cannot inspect!", SOURCE,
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
        // A varint whose first byte holds value bits is 128 or more; one with
        // nine bytes to read always ends.
        const unsigned LONGEST_VARINT = 9;
        if (serialType > 0x80 && available - used >= LONGEST_VARINT && !longTypes_[column])
            return PROBE_REJECTED;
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

RecordInspector::Probe RecordInspector::probeAnyClass(const char *page, unsigned offset,
                                                      std::vector<long long> &serialTypes,
                                                      unsigned &serialTypeBytes, bool liveCell) const
{
    Probe where = placeToProbe(offset);
    if (where != PROBE_ACCEPTED)
        return where;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page) + offset;
    unsigned available = usableSize_ - offset;
    unsigned used = 0;
    unsigned otherClass = 0;
    serialTypes.clear();
    for (size_t column = 1; column < fieldTypeInspectors_.size(); ++column) {
        if (used < available && bytes[used] < 0x80 && oneByteAccepted_[column * ONE_BYTE_TYPES + bytes[used]]) {
            serialTypes.push_back(bytes[used++]);
            continue;
        }
        long long serialType = 0;
        unsigned consumed = 0;
        if (used >= available || !SqliteFacility::decodeVarint(bytes + used, available - used, serialType, consumed))
            return PROBE_CUT;
        used += consumed;
        const FieldTypeInspector &inspector = fieldTypeInspectors_[column];
        unsigned long long length = 0;
        const bool nullAtLiveCell = liveCell && serialType == 0;
        if (!inspector.inspect(serialType) && !nullAtLiveCell
            && (serialType == 0 || static_cast<int>(column) == integerPrimaryKeyFieldIndex_
                || !SqliteFacility::valueLength(serialType, length) || ++otherClass > 1))
            return PROBE_REJECTED;
        serialTypes.push_back(serialType);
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
    longTypes_.assign(fieldTypeInspectors_.size(), 0);
    for (size_t column = 0; column < fieldTypeInspectors_.size(); ++column)
        longTypes_[column] = fieldTypeInspectors_[column].mayTakeLongType();
    leadPasses_.assign(2 * LEAD_BYTES, 1);
    for (unsigned t = 0; t < ONE_BYTE_TYPES; ++t) {
        leadPasses_[t] = oneByteAccepted_[ONE_BYTE_TYPES + t];
        if (fieldTypeInspectors_.size() > 2)
            leadPasses_[LEAD_BYTES + t] = oneByteAccepted_[2 * ONE_BYTE_TYPES + t];
    }
    firstOnlyNull_ = false;
    if (!fieldTypeInspectors_.empty() && oneByteAccepted_[0]) {
        uint8_t affinity = fieldTypeInspectors_[0].getTypeAffinity();
        firstOnlyNull_ = affinity != TEXT && affinity != BLOB
            && std::none_of(oneByteAccepted_.begin() + 1, oneByteAccepted_.begin() + ONE_BYTE_TYPES,
                            [](uint8_t accepted) { return accepted != 0; });
    }
}

FieldTypeInspector *RecordInspector::inspectorOf(const std::string &fieldName, const char *function,
                                                 Incident &incident)
{
    unsigned index = table_->getFieldIndex(fieldName, incident);
    if (!incident.succeeded())
        return nullptr;
    if (index >= fieldTypeInspectors_.size()) {
        incident.set(Incident::FAIL_GENERAL, "fieldIndex[" + std::to_string(index) + "] overflow to Fields[" + std::to_string(fieldTypeInspectors_.size()) + "]!",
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
