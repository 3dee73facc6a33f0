// libFuzzer target of the carver, in two kinds of input.
//
// A database file (the input begins with SQLite's magic): arbitrary bytes,
// carved for a fixed message-like table and one of its shape through
// SqliteDatabaseSeeker with overflow seeking on. Every carved value is read
// back and printed, so that a value pointing outside the bytes it was cut
// from shows under AddressSanitizer.
//
// A damage of an sms.db (any other input): one child pointer of the message
// or the handle table's root, or one b-tree page's type byte, of an sms.db
// whose tables span several leaves beside a dropped table on the freelist,
// written over with the fuzzer's bytes. SQLite's live read of the message
// table, placed by the walk of the file's b-trees, must never give a row of
// the table's own pages that is not one of the undamaged file's live
// messages: a row of a page that the walk gives to another tree, or to
// none, is told as such. Byte 0 chooses a child pointer (even) or a type
// byte (odd), bytes 1-2 which one, and the bytes from 3 on (zeros where
// missing) are written over it.
#include "carve/Database.h"
#include "FuzzDamage.h"
#include "FuzzScratch.h"
#include "carve/PageMap.h"
#include "carve/Record.h"
#include "carve/SeekEventHandler.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "carve/SqliteFacility.h"
#include "schema/Table.h"
#include "SmsFixture.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

const unsigned PAGE_SIZE = 4096;

using Rows = std::vector<std::pair<long long, std::string>>;

// SQLite's read of the message table, ROWID and text, up to where it stops;
// rows of ROWID 0 without a text, which it reads of a zeroed cell pointer,
// hold nothing of any page.
Rows liveRead(const std::string &path)
{
    Rows rows;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT ROWID, text FROM message", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const long long rowid = sqlite3_column_int64(statement, 0);
            const unsigned char *text = sqlite3_column_text(statement, 1);
            if (rowid != 0 || text)
                rows.push_back({rowid, text ? reinterpret_cast<const char *>(text) : ""});
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The sms.db, built once, where it is damaged, and its live messages.
struct SmsFile {
    testsupport::TempDir folder;
    std::string undamaged;
    fuzzsupport::DamagePlaces places; // the message and the handle table's roots' child pointers
    std::map<long long, std::string> messages;
    std::vector<std::string> columns; // of the message table

    SmsFile()
    {
        const std::string path = folder.file("sms.db");
        testsupport::writeSmsDb(path, testsupport::manyLeavesSmsContent(120, 160, 15));
        undamaged = testsupport::readFile(path);
        for (const char *table : {"message", "handle"}) {
            const size_t root = static_cast<size_t>(testsupport::rootPageOf(path, table) - 1) * PAGE_SIZE;
            const unsigned cells = SqliteFacility::readBe16(undamaged.data() + root + 3);
            for (unsigned child = 0; child <= cells; ++child)
                places.pointers.push_back(testsupport::rootChildPointerAt(path, table, child));
        }
        places.findTypeBytes(undamaged, PAGE_SIZE);
        for (auto &row : liveRead(path))
            messages.insert(std::move(row));
        sqlite3 *db = nullptr;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('message')", -1, &statement, nullptr)
                == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                columns.push_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        if (places.pointers.empty() || messages.empty() || columns.empty()) {
            std::fprintf(stderr, "carve_fuzz: the sms.db fixture has no interior roots or no messages\n");
            std::abort();
        }
    }
};

void damageSmsFile(const uint8_t *data, size_t size)
{
    static const SmsFile fixture;
    std::string bytes = fixture.undamaged;
    bool pointer = false;
    if (!fixture.places.damage(data, size, bytes, pointer))
        return;
    const std::string path = fuzzsupport::scratch().write(
        "sms.db", reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    if (path.empty())
        return;

    PageMap map;
    const unsigned pages = static_cast<unsigned>(bytes.size() / PAGE_SIZE);
    map.build(bytes.data(), pages, PAGE_SIZE, PAGE_SIZE, "message", 1, {}, fixture.columns);
    PageMap::TableWalk walk;
    map.describeTables({"message"}, walk);
    TableRead::Rows placed(walk.reads.front());
    for (const auto &row : liveRead(path)) {
        unsigned page = 0;
        if (placed.next(row.first, page) != TableRead::OWN_PAGE)
            continue;
        auto message = fixture.messages.find(row.first);
        if (message == fixture.messages.end() || message->second != row.second) {
            std::fprintf(stderr, "%s: the read's row %lld of page %u (\"%s\") is placed on the table's own "
                                 "pages, but is no live message\n",
                         pointer ? "a child pointer" : "a type byte", row.first, page, row.second.c_str());
            std::abort();
        }
    }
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
