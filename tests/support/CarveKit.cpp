#include "CarveKit.h"

#include "Database.h"
#include "SqliteDatabaseSeeker.h"
#include "Table.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace testsupport {

using quelt::common::Incident;
using quelt::sqlite::FieldValue;
using quelt::sqlite::Record;

void CollectingHandler::seekingPage(unsigned pageNumber)
{
    events.push_back("+" + std::to_string(pageNumber));
}

void CollectingHandler::seekedPage(unsigned pageNumber)
{
    events.push_back("-" + std::to_string(pageNumber));
}

unsigned CollectingHandler::seekedRecord(std::shared_ptr<Record> &record)
{
    records.push_back(*record);
    events.push_back("r");
    return 1;
}

CarveResult carve(const std::string &path, const std::string &createTable, bool seekOverflow,
                  unsigned threads)
{
    CarveResult result;
    Incident incident;
    std::unique_ptr<quelt::sqlite::schema::Table> table(
        quelt::sqlite::schema::Table::parse(createTable, incident));
    if (!table) {
        result.failure = incident.getMessage();
        return result;
    }
    quelt::sqlite::Database database;
    database.open(path, incident);
    if (!incident.succeeded()) {
        result.failure = incident.getMessage();
        return result;
    }
    quelt::sqlite::SqliteDatabaseSeeker seeker(database, *table, nullptr, seekOverflow);
    std::vector<CollectingHandler> handlers(threads == 0 ? 1 : threads);
    std::vector<quelt::sqlite::SeekEventHandler *> pointers;
    for (auto &handler : handlers)
        pointers.push_back(&handler);
    result.count = seeker.seek(threads, nullptr, pointers.data(), incident);
    if (!incident.succeeded())
        result.failure = incident.getMessage();
    for (const auto &handler : handlers)
        result.records.insert(result.records.end(), handler.records.begin(), handler.records.end());
    return result;
}

namespace {

std::string valueText(const FieldValue &value)
{
    if (value.isNull())
        return "NULL";
    if (value.isInteger())
        return std::to_string(value.getIntegerValue());
    if (value.isReal()) {
        std::ostringstream out;
        out.precision(17);
        out << value.getRealValue();
        return out.str();
    }
    if (value.isText())
        return "'" + value.getTextValue() + "'" + (value.isPartial() ? "~" : "");
    unsigned size = 0;
    auto blob = value.getBlobValue(size);
    return "x'" + std::string(blob.get(), size) + "'" + (value.isPartial() ? "~" : "");
}

bool sameValue(const FieldValue &value, const SqlValue &expected)
{
    if (value.isPartial())
        return false;
    switch (expected.kind) {
    case SqlValue::Null: return value.isNull();
    case SqlValue::Integer: return value.isInteger() && value.getIntegerValue() == expected.integer;
    case SqlValue::Real: return value.isReal() && value.getRealValue() == expected.real;
    case SqlValue::Text: return value.isText() && value.getTextValue() == expected.bytes;
    case SqlValue::Blob: {
        if (!value.isBlob())
            return false;
        unsigned size = 0;
        auto blob = value.getBlobValue(size);
        return std::string(blob.get(), size) == expected.bytes;
    }
    }
    return false;
}

} // namespace

std::string describe(const Record &record)
{
    std::ostringstream out;
    out << record.getPageNumber();
    auto head = record.getRecordSkippedHead();
    if (head)
        out << " @" << head->getMinimalOffset() << "/" << head->getFirstFieldTypeOffset();
    for (unsigned index : record.getAllFieldIndexes()) {
        auto value = record.getFieldValueByFieldIndex(index);
        out << " " << index << "=" << valueText(*value) << "+" << value->getLocalOffset();
    }
    return out.str();
}

bool holdsRow(const Record &record, const SqlRow &row)
{
    for (size_t k = 1; k < row.size(); ++k) {
        auto value = record.getFieldValueByFieldIndex(static_cast<unsigned>(k));
        if (!value || !sameValue(*value, row[k]))
            return false;
    }
    return true;
}

} // namespace testsupport
