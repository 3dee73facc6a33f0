// libFuzzer target of the carver, in two kinds of input.
//
// A database file (the input begins with SQLite's magic): arbitrary bytes,
// carved for a fixed message-like table and one of its shape through
// SqliteDatabaseSeeker with overflow seeking on. Every carved value is read
// back and printed, so that a value pointing outside the bytes it was cut
// from shows under AddressSanitizer.
//
// A damage of an sms.db (any other input): any one of the structural bytes of
// an sms.db of handles, chats with group chats, both join tables and
// messages (some without text, some deleted) over several leaves each on
// 512-byte pages, the message table's tree of three levels, a dropped
// table's rows on the freelist, written over with the fuzzer's bytes: the
// file header's page count and freelist fields, the b-tree page headers and
// cell pointers, the child pointers and divider keys, the cell lengths and
// rowids, the freelist trunks. The SMS seeker's recovery of it must pass the
// SMS flip oracle: no message shown live where it is no live message, no
// live message shown deleted, or lost, or out of its conversation or away
// from its person while its cells are whole, the deleted messages of the
// undamaged file recovered where they were, and every departure from
// SQLite's own read of the damaged file said, naming the table. Bytes 0-1
// choose a structural byte, and byte 2 is written over it.
#include "carve/Database.h"
#include "FuzzOracle.h"
#include "FuzzScratch.h"
#include "carve/PageMap.h"
#include "carve/Record.h"
#include "carve/SeekEventHandler.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "carve/SqliteFacility.h"
#include "schema/Table.h"
#include "SmsFlipOracle.h"
#include "TempDir.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using quelt::common::Incident;
using namespace quelt::sqlite;

namespace {

const char *const TABLE =
    "CREATE TABLE message (id INTEGER PRIMARY KEY, guid TEXT NOT NULL, body TEXT, handle INTEGER, "
    "score REAL, data BLOB, kind NUMERIC, flag INTEGER NOT NULL)";
const char SQLITE_MAGIC[] = "SQLite format 3";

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

// The sms.db, built once, and its oracle.
struct SmsFile {
    testsupport::TempDir folder;
    std::unique_ptr<testsupport::SmsFlipOracle> oracle;

    SmsFile()
    {
        const std::string path = folder.file("sms.db");
        const testsupport::SmsDbContent content = testsupport::flipSweepSmsContent();
        testsupport::writeSmsDb(path, content);
        oracle = std::make_unique<testsupport::SmsFlipOracle>(content, path, fuzzsupport::scratch().path());
    }
};

void damageSmsFile(const uint8_t *data, size_t size)
{
    static const SmsFile fixture;
    static const fuzzsupport::StructureFuzz fuzz(*fixture.oracle);
    fuzz.run(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= sizeof SQLITE_MAGIC && std::memcmp(data, SQLITE_MAGIC, sizeof SQLITE_MAGIC) == 0)
        carveDatabase(data, size);
    else
        damageSmsFile(data, size);
    return 0;
}
