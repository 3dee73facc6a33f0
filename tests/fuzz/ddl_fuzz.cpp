// libFuzzer target: arbitrary text as a CREATE TABLE statement. A table that
// parses is asked for everything the carver asks of it, and what it
// serializes is parsed again.
#include "schema/Table.h"

#include <cstdint>
#include <memory>
#include <string>

using quelt::common::Incident;
using quelt::sqlite::schema::Field;
using quelt::sqlite::schema::Table;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Incident incident;
    std::unique_ptr<Table> table(Table::parse(std::string(reinterpret_cast<const char *>(data), size), incident));
    if (!table)
        return 0;
    table->getRowidAliasIndex();
    table->check();
    for (uint32_t i = 0; i < table->getFieldNum(); ++i) {
        const Field &field = table->getFieldByFieldIndex(i, incident);
        table->getFieldIndex(field.getFieldName(), incident);
    }
    std::unique_ptr<Table> again(Table::parse(table->serialize(), incident));
    return 0;
}
