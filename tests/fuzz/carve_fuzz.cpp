// libFuzzer target of the carver: arbitrary bytes read as a database file,
// carved for a fixed message-like table and one of its shape through
// SqliteDatabaseSeeker with overflow seeking on. Every carved value is read
// back and printed, so that a value pointing outside the bytes it was cut
// from shows under AddressSanitizer.
#include "carve/Database.h"
#include "FuzzScratch.h"
#include "carve/PageMap.h"
#include "carve/Record.h"
#include "carve/SeekEventHandler.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "carve/SqliteFacility.h"
#include "schema/Table.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

using quelt::common::Incident;
using namespace quelt::sqlite;

namespace {

const char *const TABLE =
    "CREATE TABLE message (id INTEGER PRIMARY KEY, guid TEXT NOT NULL, body TEXT, handle INTEGER, "
    "score REAL, data BLOB, kind NUMERIC, flag INTEGER NOT NULL)";

class Reader : public SeekEventHandler {
public:
    explicit Reader(Database &database) : database_(database) {}
    void seekingPage(unsigned pageNumber) override
    {
        Incident incident;
        std::shared_ptr<char> data = database_.getData(incident);
        SqliteFacility::parseCellOffsetArrayInBtreeTablePage(
            data.get() + static_cast<size_t>(pageNumber - 1) * database_.getPageSize(), database_.getPageSize(),
            incident);
    }
    void seekedPage(unsigned) override {}
    unsigned seekedRecord(std::shared_ptr<Record> &record) override
    {
        std::ostringstream out;
        out << *record << *record->getRecordSkippedHead();
        for (unsigned index : record->getAllFieldIndexes()) {
            auto value = record->getFieldValueByFieldIndex(index);
            if (value->isBlob()) {
                unsigned size = 0;
                auto blob = value->getBlobValue(size);
                for (unsigned i = 0; i < size; ++i)
                    out << blob.get()[i];
            }
        }
        return out.str().empty() ? 0 : 1;
    }

private:
    Database &database_;
};

void carveDatabase(const uint8_t *data, size_t size)
{
    static std::unique_ptr<schema::Table> table;
    Incident incident;
    if (!table)
        table.reset(schema::Table::parse(TABLE, incident));

    const std::string path = fuzzsupport::scratch().write("carve.db", data, size);
    if (path.empty())
        return;
    Database database;
    database.open(path, incident);
    if (!incident.succeeded())
        return;
    SqliteDatabaseSeeker seeker(database, *table, nullptr, true);
    // A table of its shape beside it, carved with it, and which pages the
    // walk of the b-trees gives each.
    seeker.setSameShapeTables({"message", "other"});
    PageMap::TableWalk walk;
    seeker.reportTableWalk(&walk);
    Reader reader(database);
    seeker.seek(1, nullptr, &reader, incident);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    carveDatabase(data, size);
    return 0;
}
