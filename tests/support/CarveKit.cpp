#include "CarveKit.h"

#include "carve/BtreePage.h"
#include "carve/Database.h"
#include "carve/SqliteDatabaseSeeker.h"
#include "schema/Table.h"
#include "TempDir.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

namespace testsupport {

namespace btree = quelt::sqlite::btree;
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
                  unsigned threads, const std::string &walPath)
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
    database.open(path, walPath, incident);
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

namespace testsupport {

namespace {

using quelt::sqlite::RecordSkippedHead;

// How a record holds a row. A row that a newer cell or the loss of an
// overflow page cut comes back in one of two cut forms; a row the fixture
// lists under a form must be found in it.
enum class Match { NONE, EXACT, FIRST_UNKNOWN, CUT_NULLED, CUT_SHORT, TAMPERED };

// -- which table owns a page, and chains cut by the page map --
// A record whose values are the row's up to one text or blob marked
// partial that is a true prefix of the row's, with nothing after it.
bool cutShortOf(const Record &record, const SqlRow &row, int alias)
{
    bool cut = false;
    for (unsigned index : record.getAllFieldIndexes()) {
        auto value = record.getFieldValueByFieldIndex(index);
        if (index >= row.size() || cut)
            return false;
        const SqlValue &expected = row[index];
        if (static_cast<int>(index) == alias) {
            if (!value->isNull())
                return false;
            continue;
        }
        if (!value->isPartial()) {
            if (!sameValue(*value, expected))
                return false;
            continue;
        }
        std::string bytes;
        if (value->isText() && expected.kind == SqlValue::Text) {
            bytes = value->getTextValue();
        } else if (value->isBlob() && expected.kind == SqlValue::Blob) {
            unsigned size = 0;
            auto blob = value->getBlobValue(size);
            bytes.assign(blob.get(), size);
        } else {
            return false;
        }
        cut = bytes.size() < expected.bytes.size() && expected.bytes.compare(0, bytes.size(), bytes) == 0;
        if (!cut)
            return false;
    }
    return cut;
}

// The file without the pages of other live tables.
std::string ownBytes(const std::string &file, const std::set<unsigned> &foreignPages)
{
    if (foreignPages.empty() || file.size() < btree::FILE_HEADER_BYTES)
        return file;
    unsigned pageSize = (static_cast<unsigned char>(file[16]) << 8) | static_cast<unsigned char>(file[17]);
    pageSize = pageSize == 1 ? 65536 : pageSize;
    std::string own = file;
    for (unsigned page : foreignPages) {
        size_t at = static_cast<size_t>(page - 1) * pageSize;
        if (page >= 1 && at + pageSize <= own.size())
            own.replace(at, pageSize, pageSize, '\0');
    }
    return own;
}
// -- end --

// A partial record under the row's rowid whose every value is the row's or
// marked partial: what a cell whose header was tampered with comes back as.
bool tamperedOf(const Record &record, const SqlRow &row, long long rowid)
{
    auto head = record.getRecordSkippedHead();
    if (!record.isPartial() || !head || !head->isValid(RecordSkippedHead::ROW_ID) || head->getRowId() != rowid
        || record.getFieldValueNum() != row.size())
        return false;
    for (size_t k = 0; k < row.size(); ++k) {
        auto value = record.getFieldValueByFieldIndex(static_cast<unsigned>(k));
        if (!value || (!value->isPartial() && !sameValue(*value, row[k])))
            return false;
    }
    return true;
}

// A record whose first value could not be settled is reported as an unknown
// NULL; every other value must be the row's, and a rowid it carries too. A
// partial record has NULL for each value a newer cell took.
Match matchValues(const Record &record, const SqlRow &row, long long rowid, int alias)
{
    auto head = record.getRecordSkippedHead();
    if (head && head->isValid(RecordSkippedHead::ROW_ID) && head->getRowId() != rowid)
        return Match::NONE;
    if (cutShortOf(record, row, alias))
        return Match::CUT_SHORT;
    if (record.getFieldValueNum() != row.size())
        return Match::NONE;
    bool unknownFirst = false;
    for (size_t k = 0; k < row.size(); ++k) {
        auto value = record.getFieldValueByFieldIndex(static_cast<unsigned>(k));
        if (!value)
            return Match::NONE;
        if (static_cast<int>(k) == alias) {
            if (!value->isNull())
                return Match::NONE;
        } else if ((k == 0 || record.isPartial()) && value->isNull() && value->isPartial()) {
            unknownFirst = true;
        } else if (!sameValue(*value, row[k])) {
            return Match::NONE;
        }
    }
    if (record.isPartial())
        return Match::CUT_NULLED;
    return unknownFirst ? Match::FIRST_UNKNOWN : Match::EXACT;
}

Match matchRow(const Record &record, const SqlRow &row, long long rowid, int alias)
{
    Match match = matchValues(record, row, rowid, alias);
    return match == Match::NONE && tamperedOf(record, row, rowid) ? Match::TAMPERED : match;
}

// A first value of no bytes (NULL, 0, 1, '' or an empty blob) cannot be
// told from the others of its column when the serial type is overwritten.
bool firstHasNoBytes(const SqlRow &row)
{
    const SqlValue &first = row[0];
    return first.kind == SqlValue::Null || (first.kind == SqlValue::Integer && (first.integer == 0 || first.integer == 1))
        || ((first.kind == SqlValue::Text || first.kind == SqlValue::Blob) && first.bytes.empty());
}

// Whether the bytes of a record survive anywhere in the file: in free
// space of a leaf, of a freed page, or of an interior page that kept the
// rows of its leaf days.
bool survives(const std::string &file, const std::string &tail)
{
    return file.find(tail) != std::string::npos;
}

bool hasRowid(const Record &record, long long rowid)
{
    auto head = record.getRecordSkippedHead();
    return head && head->isValid(RecordSkippedHead::ROW_ID) && head->getRowId() == rowid;
}

// The cut or tampered form the fixture expects a row in, or NONE.
Match cutFormOf(const CarveFixture &fixture, long long rowid)
{
    if (fixture.cutNulled.count(rowid))
        return Match::CUT_NULLED;
    if (fixture.tampered.count(rowid))
        return Match::TAMPERED;
    return fixture.cutShort.count(rowid) ? Match::CUT_SHORT : Match::NONE;
}

// Starts a fixture of one carved table.
CarveFixture fixtureOf(const std::string &dir, const std::string &name, const std::string &createTable, int alias)
{
    CarveFixture fixture;
    fixture.path = dir + "/" + name + ".db";
    fixture.createTable = createTable;
    fixture.rowidAlias = alias;
    return fixture;
}

void insertRow(SqliteFixture &db, CarveFixture &fixture, const std::string &table, const SqlRow &row)
{
    fixture.rows[db.insert(table, row)] = row;
}

void eraseRow(SqliteFixture &db, CarveFixture &fixture, const std::string &table, long long rowid)
{
    db.erase(table, rowid);
    fixture.deleted.insert(rowid);
}

SqlValue text(const std::string &prefix, long long i)
{
    return SqlValue::text(prefix + std::to_string(i));
}

} // namespace

std::vector<std::string> answerKeyFaults(const CarveFixture &fixture, const CarveResult &result)
{
    std::vector<std::string> faults;
    if (!result.failure.empty())
        faults.push_back("carve failed: " + result.failure);
    const std::string file = ownBytes(readFile(fixture.path), fixture.foreignPages);
    for (const auto &entry : fixture.rows) {
        long long rowid = entry.first;
        bool deleted = fixture.deleted.count(rowid) == 1;
        Match cutForm = cutFormOf(fixture, rowid);
        bool cut = cutForm != Match::NONE;
        if (deleted && !cut && !survives(file, recordTail(entry.second)))
            continue;
        bool found = false;
        for (const Record &record : result.records) {
            Match match = matchRow(record, entry.second, rowid, fixture.rowidAlias);
            bool exact = cut ? match == cutForm
                             : match == Match::EXACT || (match == Match::FIRST_UNKNOWN && deleted && firstHasNoBytes(entry.second));
            found = record.isLive() != deleted && exact && (deleted || hasRowid(record, rowid));
            if (found)
                break;
        }
        if (!found)
            faults.push_back((deleted ? "deleted row " : "live row ") + std::to_string(rowid) + " not found");
    }
    for (const Record &record : result.records) {
        bool live = false;
        bool dead = false;
        for (const auto &entry : fixture.rows) {
            Match match = matchRow(record, entry.second, entry.first, fixture.rowidAlias);
            // Surviving values exact, the cut ones NULL: a row's whichever
            // newer cell took its tail. A prefix is too weak a likeness for
            // rows not known to be cut short.
            if ((match == Match::CUT_SHORT && !fixture.cutShort.count(entry.first))
                || (match == Match::TAMPERED && !fixture.tampered.count(entry.first)))
                match = Match::NONE;
            if (match != Match::NONE)
                (fixture.deleted.count(entry.first) ? dead : live) = true;
        }
        if (!live && !dead)
            faults.push_back("invented: " + describe(record));
        else if (record.isLive() && !live)
            faults.push_back("deleted row called live: " + describe(record));
        else if (!record.isLive() && !dead)
            faults.push_back("live row called deleted: " + describe(record));
    }
    return faults;
}

CarveFixture freeblockRowsFixture(const std::string &dir)
{
    // Short rows with small rowids: a deleted cell's freeblock header covers
    // its payload size, rowid, header size and first serial type. Some first
    // values are long enough for a two-byte serial type or a freeblock size
    // whose low byte has its top bit set; a run of neighbours is deleted so
    // that their freeblocks merge.
    CarveFixture fixture = fixtureOf(dir, "freeblocks", "CREATE TABLE person (name TEXT, age INTEGER, city TEXT)", -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 60; ++i) {
        std::string name = i % 7 == 0 ? patternText(60 + i, static_cast<unsigned>(i)) : "Hanna" + std::to_string(i);
        insertRow(db, fixture, "person", {SqlValue::text(name), SqlValue::of(20000 + i), text("city ", i)});
    }
    for (long long rowid : {3, 6, 7, 9, 14, 21, 30, 31, 32, 33, 34, 45, 49, 56})
        eraseRow(db, fixture, "person", rowid);
    return fixture;
}

CarveFixture emptiedPagesFixture(const std::string &dir)
{
    // Every row of some pages deleted: the pages go to the freelist with
    // their cells and stale freeblock headers.
    CarveFixture fixture = fixtureOf(
        dir, "emptied", "CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, body TEXT, stamp INTEGER)", 0);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 90; ++i)
        insertRow(db, fixture, "note",
                  {SqlValue::null(), text("title ", i), SqlValue::text(patternText(40 + i % 30, static_cast<unsigned>(i))),
                   SqlValue::of(1600000000 + i * 61)});
    for (long long rowid = 20; rowid <= 70; ++rowid)
        eraseRow(db, fixture, "note", rowid);
    return fixture;
}

CarveFixture droppedTableFixture(const std::string &dir)
{
    // The carved table was dropped: its pages are freelist trunk and leaf
    // pages, every record on them deleted. Another table stays live.
    CarveFixture fixture =
        fixtureOf(dir, "dropped", "CREATE TABLE contact (id INTEGER PRIMARY KEY, name TEXT, phone TEXT)", 0);
    SqliteFixture db(fixture.path, 1024);
    db.exec("CREATE TABLE setting (key TEXT, value TEXT)");
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 200; ++i) {
        insertRow(db, fixture, "contact", {SqlValue::null(), text("contact ", i), text("+86 138 0000 ", 1000 + i)});
        fixture.deleted.insert(i);
        if (i % 20 == 0)
            db.insert("setting", {text("key ", i), text("value ", i)});
    }
    db.exec("DROP TABLE contact");
    return fixture;
}

CarveFixture zeroFilledFixture(const std::string &dir)
{
    // Few rows of an all-nullable table, most of them NULL but for one
    // value, on pages that are otherwise zeros.
    CarveFixture fixture =
        fixtureOf(dir, "zeros", "CREATE TABLE sparse (a TEXT, b INTEGER, c TEXT, d BLOB, e INTEGER)", -1);
    SqliteFixture db(fixture.path, 4096);
    db.exec(fixture.createTable);
    const SqlValue null = SqlValue::null();
    for (long long i = 1; i <= 12; ++i) {
        SqlRow row{null, null, null, null, null};
        row[static_cast<size_t>(i % 5)] = i % 5 == 3 ? SqlValue::blob("blob" + std::to_string(i))
            : i % 5 == 0 || i % 5 == 2              ? text("text ", i)
                                                    : SqlValue::of(i * 1000);
        insertRow(db, fixture, "sparse", row);
    }
    for (long long rowid : {2, 5, 11})
        eraseRow(db, fixture, "sparse", rowid);
    return fixture;
}

// Rows of a message table whose text is longText(i) bytes long where i
// leaves `remainder` modulo `every`, short elsewhere; then the rows of
// `erased` are deleted in that order.
static CarveFixture messageFixture(const std::string &dir, const std::string &name, unsigned pageSize, long long every,
                                   long long remainder, size_t (*longText)(long long i), long long tailBase,
                                   const std::vector<long long> &erased)
{
    CarveFixture fixture =
        fixtureOf(dir, name, "CREATE TABLE message (id INTEGER PRIMARY KEY, body TEXT, tail INTEGER)", 0);
    fixture.seekOverflow = true;
    SqliteFixture db(fixture.path, pageSize);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 40; ++i) {
        SqlValue body = i % every == remainder ? SqlValue::text(patternText(longText(i), static_cast<unsigned>(i)))
                                               : text("short ", i);
        insertRow(db, fixture, "message", {SqlValue::null(), body, SqlValue::of(tailBase + i)});
    }
    for (long long rowid : erased)
        eraseRow(db, fixture, "message", rowid);
    return fixture;
}

CarveFixture overflowRowsFixture(const std::string &dir)
{
    // Live rows whose text runs on overflow pages, and deleted short rows:
    // the overflow pages hold no records.
    return messageFixture(dir, "overflow", 512, 4, 0, [](long long i) { return static_cast<size_t>(1500 + i); }, 300,
                          {2, 6, 10, 14, 18, 22, 26, 30, 34, 38});
}

CarveFixture twoColumnFixture(const std::string &dir)
{
    // One serial type to test per offset: text anywhere reads as a header.
    CarveFixture fixture = fixtureOf(dir, "pair", "CREATE TABLE word (id INTEGER PRIMARY KEY, word TEXT)", 0);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 150; ++i)
        insertRow(db, fixture, "word", {SqlValue::null(), SqlValue::text(patternText(5 + i % 23, static_cast<unsigned>(i)))});
    for (long long rowid = 4; rowid <= 150; rowid += 4)
        eraseRow(db, fixture, "word", rowid);
    return fixture;
}

CarveFixture twinTablesFixture(const std::string &dir)
{
    // Two tables of one shape: the other table's rows, live or deleted, lie
    // on its own pages and are none of the carved table's.
    CarveFixture fixture = fixtureOf(dir, "twins", "CREATE TABLE alpha (name TEXT, qty INTEGER, note TEXT)", -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    db.exec("CREATE TABLE beta (name TEXT, qty INTEGER, note TEXT)");
    for (long long i = 1; i <= 80; ++i) {
        insertRow(db, fixture, "alpha", {text("alpha ", i), SqlValue::of(i * 3), text("note a", i)});
        db.insert("beta", {text("beta ", i), SqlValue::of(i * 5), text("note b", i)});
    }
    for (long long rowid = 5; rowid <= 80; rowid += 5) {
        eraseRow(db, fixture, "alpha", rowid);
        db.erase("beta", rowid - 1);
    }
    return fixture;
}

CarveFixture aliasInTheMiddleFixture(const std::string &dir)
{
    // The rowid alias is the second column: it is stored as NULL and takes
    // the cell's rowid.
    CarveFixture fixture =
        fixtureOf(dir, "middle", "CREATE TABLE score (name TEXT, id INTEGER PRIMARY KEY, points REAL)", 1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 50; ++i)
        insertRow(db, fixture, "score", {text("player ", i), SqlValue::null(), SqlValue::of(i + 0.25)});
    for (long long rowid = 3; rowid <= 50; rowid += 6)
        eraseRow(db, fixture, "score", rowid);
    return fixture;
}

CarveFixture outgrownRootFixture(const std::string &dir)
{
    // The table outgrows its root leaf: the root becomes an interior page
    // and keeps the rows of its leaf days in its free space. One row is then
    // deleted with its leaf cell wiped, so that the root holds its only copy;
    // the root's copies of live rows are no deleted rows.
    CarveFixture fixture =
        fixtureOf(dir, "outgrown", "CREATE TABLE chat (ver INTEGER DEFAULT 1, id INTEGER PRIMARY KEY, body TEXT, status INTEGER)", 1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 60; ++i)
        insertRow(db, fixture, "chat", {SqlValue::of(1LL), SqlValue::null(), text("message ", i), SqlValue::of(i % 3)});
    db.exec("PRAGMA secure_delete=ON");
    eraseRow(db, fixture, "chat", 2);
    db.exec("PRAGMA secure_delete=OFF");
    for (long long rowid : {5, 40})
        eraseRow(db, fixture, "chat", rowid);
    return fixture;
}

CarveFixture quotedNamesFixture(const std::string &dir)
{
    // Names in every kind of quotes, one without a blank before its type.
    CarveFixture fixture = fixtureOf(dir, "quoted",
                                     "CREATE TABLE \"Contact List\" (\"first name\"TEXT, [last name] TEXT NOT NULL, "
                                     "`age` INTEGER, 'city' TEXT)",
                                     -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 60; ++i)
        insertRow(db, fixture, "\"Contact List\"",
                  {text("first ", i), text("last ", i), SqlValue::of(300 + i), text("city ", i)});
    for (long long rowid = 2; rowid <= 60; rowid += 5)
        eraseRow(db, fixture, "\"Contact List\"", rowid);
    return fixture;
}

// A primary key SQLite stores in the record: no rowid alias.
static CarveFixture storedKeyFixture(const std::string &dir, const std::string &name, const std::string &createTable)
{
    CarveFixture fixture = fixtureOf(dir, name, createTable, -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 60; ++i)
        insertRow(db, fixture, "item", {SqlValue::of(5000 + i * 3), text("label ", i), SqlValue::of(i % 9)});
    for (long long rowid = 4; rowid <= 60; rowid += 4)
        eraseRow(db, fixture, "item", rowid);
    return fixture;
}

CarveFixture intPrimaryKeyFixture(const std::string &dir)
{
    return storedKeyFixture(dir, "intkey", "CREATE TABLE item (id INT PRIMARY KEY, label TEXT, qty INTEGER)");
}

CarveFixture descendingKeyFixture(const std::string &dir)
{
    return storedKeyFixture(dir, "desckey", "CREATE TABLE item (id INTEGER PRIMARY KEY DESC, label TEXT, qty INTEGER)");
}

} // namespace testsupport

// -- which table owns a page, and chains cut by the page map --
namespace testsupport {

namespace {

// Runs a query of one integer column on a closed fixture file.
std::vector<long long> integers(const std::string &path, const std::string &sql)
{
    std::vector<long long> values;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                values.push_back(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

std::set<unsigned> pagesOf(const std::string &path, const std::string &table)
{
    std::set<unsigned> pages;
    for (long long page : integers(path, "SELECT pageno FROM dbstat WHERE name='" + table + "'"))
        pages.insert(static_cast<unsigned>(page));
    return pages;
}

unsigned rootOf(const std::string &path, const std::string &table)
{
    std::vector<long long> roots = integers(path, "SELECT rootpage FROM sqlite_master WHERE name='" + table + "'");
    return roots.empty() ? 0 : static_cast<unsigned>(roots[0]);
}

unsigned be16At(const std::string &bytes, size_t at)
{
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

// Where the child page numbers of an interior table page lie in the file,
// in key order, the right-most child last.
std::vector<size_t> childSlots(const std::string &file, unsigned pageSize, unsigned page)
{
    size_t base = static_cast<size_t>(page - 1) * pageSize;
    unsigned cells = be16At(file, base + btree::CELL_COUNT);
    std::vector<size_t> slots;
    for (unsigned i = 0; i < cells; ++i)
        slots.push_back(base + be16At(file, base + btree::INTERIOR_HEADER + btree::CELL_POINTER_BYTES * i));
    slots.push_back(base + btree::RIGHT_CHILD);
    return slots;
}

// Fills a table of the log shape with rows whose texts name it, their
// rowids counted from firstRowid in steps of rowidStep.
void fillLog(SqliteFixture &db, CarveFixture *fixture, const std::string &table, long long rows,
             long long firstRowid = 1, long long rowidStep = 1)
{
    // One transaction: one sync instead of one per row.
    db.exec("BEGIN");
    for (long long i = 1; i <= rows; ++i) {
        SqlRow row{SqlValue::of(firstRowid + (i - 1) * rowidStep), text(table + " entry ", i),
                   SqlValue::of(1700000000 + i)};
        long long rowid = db.insert(table, row);
        row[0] = SqlValue::null(); // the rowid alias, stored as NULL
        if (fixture)
            fixture->rows[rowid] = row;
    }
    db.exec("COMMIT");
}

const char *const LOG_COLUMNS = " (id INTEGER PRIMARY KEY, body TEXT, stamp INTEGER)";

// A fixture whose carved table and the other tables named are of the log
// shape, made in that order.
CarveFixture logFixture(const std::string &dir, const std::string &name, const std::string &table)
{
    return fixtureOf(dir, name, "CREATE TABLE " + table + LOG_COLUMNS, 0);
}

void createLogs(SqliteFixture &db, std::initializer_list<const char *> tables)
{
    for (const char *table : tables)
        db.exec(std::string("CREATE TABLE ") + table + LOG_COLUMNS);
}

// Every row inserted so far is a deleted one.
void allDeleted(CarveFixture &fixture)
{
    for (const auto &entry : fixture.rows)
        fixture.deleted.insert(entry.first);
}

} // namespace

CarveFixture twoDroppedTablesFixture(const std::string &dir)
{
    // Both tables are dropped: their pages lie on the freelist side by side,
    // and the schema page keeps their CREATE TABLE records with the old
    // roots in its free space. Only the carved table's pages are its own.
    CarveFixture fixture = logFixture(dir, "twodropped", "log_a");
    SqliteFixture db(fixture.path, 1024);
    db.exec("CREATE TABLE setting (key TEXT, value TEXT)");
    createLogs(db, {"log_a", "log_b"});
    fillLog(db, &fixture, "log_a", 120);
    fillLog(db, nullptr, "log_b", 120);
    db.insert("setting", {SqlValue::text("kept"), SqlValue::text("yes")});
    db.exec("DROP TABLE log_a");
    db.exec("DROP TABLE log_b");
    allDeleted(fixture);
    return fixture;
}

CarveFixture reusedDroppedPagesFixture(const std::string &dir)
{
    // The carved table is dropped, then a live table of its shape fills
    // pages that the dropped table's old root still reaches: those pages
    // and their rows are the live table's.
    CarveFixture fixture = logFixture(dir, "reused", "log_old");
    SqliteFixture db(fixture.path, 1024);
    createLogs(db, {"log_old", "log_new"});
    fillLog(db, &fixture, "log_old", 150);
    db.exec("DROP TABLE log_old");
    fillLog(db, nullptr, "log_new", 60);
    db.close();
    allDeleted(fixture);
    fixture.foreignPages = pagesOf(fixture.path, "log_new");
    return fixture;
}

CarveFixture droppedNamesakeFixture(const std::string &dir)
{
    // The carved table was dropped and made again under its name, next to
    // a dropped table of its shape: the old table's rows are the carved
    // table's deleted ones, the other's none of them.
    CarveFixture fixture = logFixture(dir, "namesake", "log_same");
    SqliteFixture db(fixture.path, 1024);
    createLogs(db, {"log_same", "log_gone"});
    fillLog(db, &fixture, "log_same", 80);
    fillLog(db, nullptr, "log_gone", 80);
    allDeleted(fixture);
    db.exec("DROP TABLE log_same");
    db.exec("DROP TABLE log_gone");
    db.exec(fixture.createTable);
    // New rowids above the old ones, so that the key tells them apart.
    for (long long i = 1; i <= 5; ++i) {
        SqlRow row{SqlValue::null(), text("log_same again ", i), SqlValue::of(1800000000 + i)};
        db.exec("INSERT INTO log_same VALUES (" + std::to_string(1000 + i) + ", 'log_same again " + std::to_string(i)
                + "', " + std::to_string(1800000000 + i) + ")");
        fixture.rows[1000 + i] = row;
    }
    return fixture;
}

CarveFixture strayChildPointersFixture(const std::string &dir)
{
    // Two tables of one shape, each a root over several leaves. The other
    // table's first child pointer is turned to the carved table's last
    // leaf, whose rowids lie outside that pointer's range; the carved
    // table's last two child pointers are swapped; the freelist also lists
    // one of the carved table's live leaves.
    CarveFixture fixture = logFixture(dir, "stray", "log_mine");
    const unsigned PAGE = 1024;
    {
        SqliteFixture db(fixture.path, PAGE);
        createLogs(db, {"log_mine", "log_other"});
        fillLog(db, &fixture, "log_mine", 150);
        fillLog(db, nullptr, "log_other", 150);
        // A dropped table of another shape leaves a freelist trunk.
        db.exec("CREATE TABLE scratch (n INTEGER, data BLOB)");
        for (long long i = 1; i <= 30; ++i)
            db.insert("scratch", {SqlValue::of(i), SqlValue::blob(std::string(100, 'x'))});
        db.exec("DROP TABLE scratch");
        db.close();
    }
    std::string file = readFile(fixture.path);
    std::vector<size_t> mine = childSlots(file, PAGE, rootOf(fixture.path, "log_mine"));
    std::vector<size_t> other = childSlots(file, PAGE, rootOf(fixture.path, "log_other"));
    if (mine.size() < 4 || other.size() < 2)
        return fixture;
    unsigned last = be32At(file, mine[mine.size() - 1]);
    unsigned beforeLast = be32At(file, mine[mine.size() - 2]);
    putBe32(file, other[0], last);
    putBe32(file, mine[mine.size() - 1], beforeLast);
    putBe32(file, mine[mine.size() - 2], last);
    unsigned trunk = be32At(file, 32);
    if (trunk != 0) {
        size_t base = static_cast<size_t>(trunk - 1) * PAGE;
        unsigned leaves = be32At(file, base + btree::TRUNK_LEAF_COUNT);
        putBe32(file, base + btree::TRUNK_LEAVES + btree::PAGE_NUMBER_BYTES * leaves, be32At(file, mine[1]));
        putBe32(file, base + btree::TRUNK_LEAF_COUNT, leaves + 1);
        putBe32(file, 36, be32At(file, 36) + 1);
    }
    writeFile(fixture.path, file);
    return fixture;
}

CarveFixture chainThroughTrunkFixture(const std::string &dir)
{
    // A row with a long text is deleted while the freelist is empty: its
    // first overflow page becomes the freelist trunk, whose page numbers
    // are no text. The row comes back cut where its chain meets the trunk.
    // Long texts keep about 150 bytes on their page and two overflow pages,
    // so that the page stays full enough to keep the deleted cell.
    CarveFixture fixture =
        messageFixture(dir, "trunkchain", 1024, 8, 4, [](long long) { return size_t(2184); }, 500, {12, 17});
    fixture.cutShort.insert(12);
    return fixture;
}

} // namespace testsupport
// -- end --

// --- Byte-level cases: merged freeblocks, cut rows, zeroed blocks, names, classes.

namespace testsupport {

namespace {

const char *const PERSON = "CREATE TABLE person (name TEXT, age INTEGER, city TEXT)";

SqlRow personRow(long long i, const std::string &city)
{
    return {text("Hanna", i), SqlValue::of(20000 + i), SqlValue::text(city)};
}

} // namespace

CarveFixture mergedStaleHeaderFixture(const std::string &dir)
{
    // Three neighbouring short rows, lowest offset first B, C, D (rowids
    // b+2, b+1, b), freed in the order C, B, D: B's freeblock takes in C,
    // whose own header stays behind with C's size, and then D, left whole.
    // C's stale header ends where D starts, not where the merged block ends.
    CarveFixture fixture = fixtureOf(dir, "merged", PERSON, -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 60; ++i)
        insertRow(db, fixture, "person", personRow(i, "city " + std::to_string(i % 9)));
    for (long long b : {4, 13, 22, 41})
        for (long long rowid : {b + 1, b + 2, b})
            eraseRow(db, fixture, "person", rowid);
    return fixture;
}

CarveFixture cutByNewerCellFixture(const std::string &dir)
{
    // Long rows on one leaf; a deleted row's freeblock is cut down by a
    // shorter new row, which SQLite takes from the freeblock's tail. The
    // deleted row keeps its head and its first values; its long last value
    // lies under the new cell.
    CarveFixture fixture = fixtureOf(dir, "cut", "CREATE TABLE memo (title TEXT, qty INTEGER, body TEXT)", -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 4; ++i)
        insertRow(db, fixture, "memo",
                  {text("title ", i), SqlValue::of(700 + i), SqlValue::text(patternText(150, static_cast<unsigned>(i)))});
    // Row 2's freeblock gives both new rows their room; row 4, lowest on
    // the page, goes back to the unallocated gap whole.
    fixture.cutNulled.insert(2);
    for (long long rowid : {2, 4}) {
        eraseRow(db, fixture, "memo", rowid);
        insertRow(db, fixture, "memo", {text("new ", rowid), SqlValue::of(rowid), text("short body ", rowid)});
    }
    return fixture;
}

CarveFixture zeroedBlockFixture(const std::string &dir)
{
    // An all-nullable table whose first column is text: rows deleted with
    // secure_delete on leave a freeblock header followed by zeros, which
    // read as NULL serial types and a first text of NUL bytes.
    CarveFixture fixture = fixtureOf(dir, "zeroed", "CREATE TABLE memo (title TEXT, qty INTEGER, body TEXT)", -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 40; ++i)
        insertRow(db, fixture, "memo", {text("title ", i), SqlValue::of(900 + i), text("body ", i)});
    db.exec("PRAGMA secure_delete=ON");
    for (long long rowid : {3, 9, 17, 18, 30})
        eraseRow(db, fixture, "memo", rowid);
    db.exec("PRAGMA secure_delete=OFF");
    for (long long rowid : {6, 25})
        eraseRow(db, fixture, "memo", rowid);
    return fixture;
}

CarveFixture overwrittenStaleCellFixture(const std::string &dir)
{
    // A deleted row whose freeblock's tail a newer row took, and that newer
    // row deleted in turn: it merges into the older freeblock whole, so its
    // intact head lies inside the older row's bytes.
    CarveFixture fixture = fixtureOf(dir, "overwritten", PERSON, -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 6; ++i)
        insertRow(db, fixture, "person", personRow(i, patternText(80, static_cast<unsigned>(i))));
    std::vector<long long> newer;
    for (long long rowid : {2, 5}) {
        eraseRow(db, fixture, "person", rowid);
        // Longer than what the first one leaves of its freeblock.
        SqlRow row = personRow(rowid + 100, "newer " + patternText(45, static_cast<unsigned>(rowid)));
        newer.push_back(db.insert("person", row));
        fixture.rows[newer.back()] = row;
    }
    for (long long rowid : newer)
        eraseRow(db, fixture, "person", rowid);
    return fixture;
}

CarveFixture lostPointerFixture(const std::string &dir)
{
    // A leaf's cell pointer array loses one entry (and its count one) while
    // the cell stays in the cell-content area outside every freeblock: the
    // row is still a live one.
    CarveFixture fixture = fixtureOf(dir, "lost", PERSON, -1);
    {
        SqliteFixture db(fixture.path, 1024);
        db.exec(fixture.createTable);
        for (long long i = 1; i <= 25; ++i)
            insertRow(db, fixture, "person", personRow(i, "city " + std::to_string(i)));
        for (long long rowid : {7, 19})
            eraseRow(db, fixture, "person", rowid);
    }
    std::string file = readFile(fixture.path);
    const unsigned pageSize = 1024;
    const unsigned POINTER = btree::CELL_POINTER_BYTES;
    unsigned page = liveCellOffsets(fixture.path, "person").begin()->first;
    size_t header = static_cast<size_t>(page - 1) * pageSize;
    unsigned count = be16At(file, header + btree::CELL_COUNT);
    size_t pointers = header + btree::LEAF_HEADER;
    // Drop the pointer in the middle of the array.
    file.erase(pointers + POINTER * (count / 2), POINTER);
    file.insert(pointers + POINTER * (count - 1), POINTER, '\0');
    putBe16(file, header + btree::CELL_COUNT, count - 1);
    writeFile(fixture.path, file);
    return fixture;
}

namespace {

// A table of the given quoted name and a twin of the same shape whose name
// is what the name becomes with its line breaks and bars made blanks.
CarveFixture namedTableFixture(const std::string &dir, const std::string &file, const std::string &quoted,
                               const std::string &twin)
{
    const std::string columns = " (label TEXT, qty INTEGER, note TEXT)";
    CarveFixture fixture = fixtureOf(dir, file, "CREATE TABLE " + quoted + columns, -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    db.exec("CREATE TABLE " + twin + columns);
    for (long long i = 1; i <= 60; ++i) {
        insertRow(db, fixture, quoted, {text("label ", i), SqlValue::of(400 + i), text("note ", i)});
        db.insert(twin, {text("twin ", i), SqlValue::of(800 + i), text("twin note ", i)});
    }
    for (long long rowid = 3; rowid <= 60; rowid += 7) {
        eraseRow(db, fixture, quoted, rowid);
        db.erase(twin, rowid + 1);
    }
    return fixture;
}

} // namespace

CarveFixture oddNameFixture(const std::string &dir)
{
    return namedTableFixture(dir, "oddname", "\"odd|na\r\nme\"", "\"odd na  me\"");
}

CarveFixture emptyNameFixture(const std::string &dir)
{
    return namedTableFixture(dir, "emptyname", "\"\"", "\" \"");
}

CarveFixture offClassValuesFixture(const std::string &dir)
{
    // SQLite keeps a text that reads as no number, and a real with a
    // fraction, in an INTEGER column as they are.
    CarveFixture fixture = fixtureOf(dir, "offclass", PERSON, -1);
    SqliteFixture db(fixture.path, 1024);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 60; ++i) {
        SqlValue age = i % 5 == 0 ? SqlValue::text("about " + std::to_string(i)) : i % 5 == 2 ? SqlValue::of(i + 0.5)
                                                                                              : SqlValue::of(20 + i);
        insertRow(db, fixture, "person", {text("Hanna", i), age, text("city ", i)});
    }
    for (long long rowid = 2; rowid <= 60; rowid += 4)
        eraseRow(db, fixture, "person", rowid);
    return fixture;
}

} // namespace testsupport

// --- End of the byte-level cases.

// --- Live rows kept whatever a page's pointers say; deleted rows that are no rows.

namespace testsupport {

namespace {

const unsigned SMALL_PAGE = 1024;

// A table of the person shape on one root leaf beside a table of its shape,
// a few of its rows deleted; then `mangle` rewrites the cell pointer array
// of both roots (at `pointers` in the file, `count` entries).
CarveFixture brokenRootFixture(const std::string &dir, const std::string &name,
                               void (*mangle)(std::string &file, size_t pointers, unsigned count))
{
    CarveFixture fixture = fixtureOf(dir, name, PERSON, -1);
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        db.exec(fixture.createTable);
        db.exec("CREATE TABLE visitor (name TEXT, age INTEGER, city TEXT)");
        for (long long i = 1; i <= 24; ++i) {
            insertRow(db, fixture, "person", personRow(i, "city " + std::to_string(i)));
            db.insert("visitor", personRow(100 + i, "elsewhere"));
        }
        for (long long rowid : {4, 11, 17})
            eraseRow(db, fixture, "person", rowid);
    }
    std::string file = readFile(fixture.path);
    for (const char *table : {"person", "visitor"}) {
        size_t header = static_cast<size_t>(rootOf(fixture.path, table) - 1) * SMALL_PAGE;
        mangle(file, header + btree::LEAF_HEADER, be16At(file, header + btree::CELL_COUNT));
    }
    writeFile(fixture.path, file);
    return fixture;
}

} // namespace

CarveFixture zeroedRootPointersFixture(const std::string &dir)
{
    return brokenRootFixture(dir, "zeroedroot", [](std::string &file, size_t pointers, unsigned count) {
        file.replace(pointers, btree::CELL_POINTER_BYTES * count, btree::CELL_POINTER_BYTES * count, '\0');
    });
}

CarveFixture rewrittenRootPointersFixture(const std::string &dir)
{
    // Each pointer moved a few bytes into its cell.
    return brokenRootFixture(dir, "rewrittenroot", [](std::string &file, size_t pointers, unsigned count) {
        for (size_t at = pointers; at < pointers + btree::CELL_POINTER_BYTES * count; at += btree::CELL_POINTER_BYTES)
            putBe16(file, at, be16At(file, at) + 3);
    });
}

CarveFixture orphanBesideSharedRootFixture(const std::string &dir)
{
    // The schema gives a second table of the carved table's shape the
    // carved table's root, and one child pointer of that root is rewritten
    // to a page the file does not have: the leaf it named is reached by no
    // tree, and its rowids fit both tables' open range alike.
    CarveFixture fixture = logFixture(dir, "sharedroot", "log_alpha");
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        createLogs(db, {"log_alpha", "log_beta"});
        fillLog(db, &fixture, "log_alpha", 150);
        fillLog(db, nullptr, "log_beta", 20);
        for (long long rowid = 7; rowid <= 150; rowid += 11)
            eraseRow(db, fixture, "log_alpha", rowid);
        db.exec("PRAGMA writable_schema=ON");
        db.exec("UPDATE sqlite_master SET rootpage=(SELECT rootpage FROM sqlite_master WHERE name='log_alpha') "
                "WHERE name='log_beta'");
    }
    std::string file = readFile(fixture.path);
    std::vector<size_t> children = childSlots(file, SMALL_PAGE, rootOf(fixture.path, "log_alpha"));
    if (children.size() >= 3)
        putBe32(file, children[2], 0x00FFFFFF);
    writeFile(fixture.path, file);
    return fixture;
}

CarveFixture tamperedLiveCellFixture(const std::string &dir)
{
    // The last serial type of a few live cells is raised by one text byte,
    // so that their headers and payload sizes disagree; the row below each
    // in the page is deleted, its freeblock ending where the cell starts.
    CarveFixture fixture = fixtureOf(dir, "tampered", PERSON, -1);
    const std::vector<long long> tampered{5, 12, 20};
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        db.exec(fixture.createTable);
        for (long long i = 1; i <= 30; ++i)
            insertRow(db, fixture, "person", personRow(i, "city " + std::to_string(i)));
        for (long long rowid : tampered)
            eraseRow(db, fixture, "person", rowid + 1);
    }
    std::string file = readFile(fixture.path);
    for (const auto &page : liveCellOffsets(fixture.path, "person")) {
        size_t base = static_cast<size_t>(page.first - 1) * SMALL_PAGE;
        for (unsigned offset : page.second) {
            // Payload size, rowid and header size take one byte each here.
            size_t cell = base + offset;
            long long rowid = static_cast<unsigned char>(file[cell + 1]);
            unsigned headerSize = static_cast<unsigned char>(file[cell + 2]);
            if (std::find(tampered.begin(), tampered.end(), rowid) == tampered.end())
                continue;
            file[cell + 2 + headerSize - 1] = static_cast<char>(file[cell + 2 + headerSize - 1] + 2);
            fixture.tampered.insert(rowid);
        }
    }
    writeFile(fixture.path, file);
    return fixture;
}

CarveFixture cutCopiesFixture(const std::string &dir)
{
    // Rows of even rowids fill three leaves; odd rowids then go into the
    // first leaf until it splits in its middle. The rebuilt pages keep
    // stale copies of the rows they held before in their unallocated
    // space, and the rows written there afterwards cut them short.
    CarveFixture fixture = fixtureOf(dir, "cutcopies", "CREATE TABLE memo (title TEXT, qty INTEGER, body TEXT)", -1);
    SqliteFixture db(fixture.path, SMALL_PAGE);
    db.exec(fixture.createTable);
    auto put = [&](long long rowid) {
        SqlRow row{text("title ", rowid), SqlValue::of(500 + rowid),
                   SqlValue::text(patternText(20 + rowid % 40, static_cast<unsigned>(rowid)))};
        db.exec("INSERT INTO memo (rowid, title, qty, body) VALUES (" + std::to_string(rowid) + ", 'title "
                + std::to_string(rowid) + "', " + std::to_string(500 + rowid) + ", '" + row[2].bytes + "')");
        fixture.rows[rowid] = row;
    };
    for (long long rowid = 2; rowid <= 90; rowid += 2)
        put(rowid);
    for (long long rowid = 1; rowid < 40; rowid += 2)
        put(rowid);
    for (long long rowid = 3; rowid <= 90; rowid += 7) {
        if (fixture.rows.count(rowid))
            eraseRow(db, fixture, "memo", rowid);
    }
    return fixture;
}

namespace {

const char *const MANIFEST_FILES =
    "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB)";
const char *const MANIFEST_PROPERTIES = "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB)";

// A backup manifest as iOS 10 and later write it: the files with their
// indexes and an empty properties table. A scratch table of zero-filled
// blobs, emptied at once, leaves a freelist whose trunk lists its pages by
// number and whose leaves are zeros but for their cells' heads.
CarveFixture manifestFixture(const std::string &dir, const std::string &name, bool carveFiles)
{
    CarveFixture fixture = fixtureOf(dir, name, carveFiles ? MANIFEST_FILES : MANIFEST_PROPERTIES, -1);
    SqliteFixture db(fixture.path, 4096);
    db.exec(MANIFEST_FILES);
    db.exec("CREATE INDEX FilesDomainIdx ON Files(domain)");
    db.exec("CREATE INDEX FilesRelativePathIdx ON Files(relativePath)");
    db.exec("CREATE INDEX FilesFlagsIdx ON Files(flags)");
    db.exec(MANIFEST_PROPERTIES);
    db.exec("CREATE TABLE scratch (data BLOB)");
    static const char *const DOMAINS[] = {"HomeDomain", "CameraRollDomain", "AppDomain-com.example.notes",
                                          "MediaDomain"};
    db.exec("BEGIN");
    for (long long i = 1; i <= 60; ++i) {
        std::string id = patternText(40, static_cast<unsigned>(i) + 7000);
        for (char &c : id)
            c = "0123456789abcdef"[c % 16];
        SqlRow row{SqlValue::text(id), SqlValue::text(DOMAINS[i % 4]), text("Library/Preferences/com.example.item", i),
                   SqlValue::of(i % 5 == 0 ? 2LL : 1LL),
                   SqlValue::blob("bplist00" + patternText(120 + i % 200, static_cast<unsigned>(i)))};
        long long rowid = db.insert("Files", row);
        if (carveFiles)
            fixture.rows[rowid] = row;
    }
    for (long long i = 1; i <= 900; ++i)
        db.exec("INSERT INTO scratch VALUES (zeroblob(1500))");
    db.exec("COMMIT");
    db.exec("DELETE FROM scratch");
    return fixture;
}

} // namespace

CarveFixture manifestFilesFixture(const std::string &dir)
{
    return manifestFixture(dir, "manifestfiles", true);
}

CarveFixture manifestPropertiesFixture(const std::string &dir)
{
    return manifestFixture(dir, "manifestproperties", false);
}

CarveFixture freedCellBeforeCutCellFixture(const std::string &dir)
{
    // Neighbouring short rows A and B, A lower on the page, freed B first:
    // A's freeblock takes B in, B's own header staying behind. A newer row
    // is then cut from the merged block's tail, over B's last bytes, so
    // that B's stale header reaches past the block. A's first serial type
    // lay under its freeblock header: B's start is where A ends.
    CarveFixture fixture = fixtureOf(dir, "freedend", "CREATE TABLE msg (stamp INTEGER, body TEXT, kind INTEGER)", -1);
    SqliteFixture db(fixture.path, SMALL_PAGE);
    db.exec(fixture.createTable);
    for (long long i = 1; i <= 15; ++i)
        insertRow(db, fixture, "msg", {SqlValue::of(i % 2 ? 20000 + i : 7000000 + i), text("body text ", i), SqlValue::of(i % 3 + 2)});
    for (long long b : {4, 9}) {
        eraseRow(db, fixture, "msg", b);
        eraseRow(db, fixture, "msg", b + 1);
        fixture.cutNulled.insert(b);
        insertRow(db, fixture, "msg", {SqlValue::of(b), SqlValue::text("m"), SqlValue::of(2LL)});
    }
    return fixture;
}

CarveFixture droppedRowsOnTakenPagesFixture(const std::string &dir)
{
    // A table of the carved table's shape is dropped; the carved table,
    // made afterwards with rowids from 1001 on, takes its root and some of
    // its freed leaves. The other freed leaves, and the freelist trunk,
    // keep the dropped rows (rowids 1 to 150), and the schema page the
    // dropped table's record.
    CarveFixture fixture = logFixture(dir, "takenpages", "log_current");
    SqliteFixture db(fixture.path, SMALL_PAGE);
    createLogs(db, {"log_old"});
    db.exec("CREATE TABLE setting (key TEXT, value TEXT)");
    fillLog(db, nullptr, "log_old", 150);
    db.insert("setting", {SqlValue::text("kept"), SqlValue::text("yes")});
    db.exec("DROP TABLE log_old");
    db.exec(fixture.createTable);
    db.exec("BEGIN");
    for (long long i = 1; i <= 60; ++i) {
        SqlRow row{SqlValue::null(), text("log_current entry ", i), SqlValue::of(1800000000 + i)};
        db.exec("INSERT INTO log_current VALUES (" + std::to_string(1000 + i) + ", 'log_current entry "
                + std::to_string(i) + "', " + std::to_string(1800000000 + i) + ")");
        fixture.rows[1000 + i] = row;
    }
    db.exec("COMMIT");
    return fixture;
}

} // namespace testsupport

// --- End of the live-row cases.

// --- Pages two trees meet on, and leaves that no tree reaches.

namespace testsupport {

CarveFixture sharedEmptyRootFixture(const std::string &dir)
{
    // Two tables of one shape whose schema rows name one root leaf that
    // holds no cell: a file of 1 KiB.
    CarveFixture fixture = logFixture(dir, "sharedempty", "log_alpha");
    writeSharedEmptyRootDb(fixture.path, 512,
                           {{"log_alpha", fixture.createTable}, {"log_beta", "CREATE TABLE log_beta" + std::string(LOG_COLUMNS)}});
    return fixture;
}

namespace {

// Gives an interior table page a first child pointer, of key 0, to the page
// child: the rowids below 1 are child's.
void prependChild(std::string &file, unsigned pageSize, unsigned page, unsigned child)
{
    const unsigned CELL = btree::PAGE_NUMBER_BYTES + 1;
    size_t base = static_cast<size_t>(page - 1) * pageSize;
    unsigned count = be16At(file, base + btree::CELL_COUNT);
    unsigned content = be16At(file, base + btree::CONTENT_START) - CELL;
    putBe32(file, base + content, child);
    file[base + content + btree::PAGE_NUMBER_BYTES] = 0;
    size_t pointers = base + btree::INTERIOR_HEADER;
    file.insert(pointers, btree::CELL_POINTER_BYTES, '\0');
    file.erase(pointers + btree::CELL_POINTER_BYTES * (count + 1), btree::CELL_POINTER_BYTES);
    putBe16(file, pointers, content);
    putBe16(file, base + btree::CELL_COUNT, count + 1);
    putBe16(file, base + btree::CONTENT_START, content);
}

} // namespace

CarveFixture treesMeetOnEmptyLeafFixture(const std::string &dir)
{
    // Two tables of one shape, each a root over several leaves, and a third
    // one without rows; each root gains a first child pointer to the third
    // table's root leaf: three trees meet on a leaf that holds no cell.
    CarveFixture fixture = logFixture(dir, "meetempty", "log_alpha");
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        createLogs(db, {"log_alpha", "log_beta", "log_spare"});
        fillLog(db, &fixture, "log_alpha", 150);
        fillLog(db, nullptr, "log_beta", 150);
    }
    std::string file = readFile(fixture.path);
    for (const char *table : {"log_alpha", "log_beta"})
        prependChild(file, SMALL_PAGE, rootOf(fixture.path, table), rootOf(fixture.path, "log_spare"));
    writeFile(fixture.path, file);
    return fixture;
}

namespace {

// How a stray child pointer joins two tables of one shape.
enum class Stray {
    FIRST_TO_SECONDS_LEAF, // the first table's first child pointer names the second's first leaf
    FIRST_TO_SECONDS_ROOT, // ... the second's root
    SECOND_TO_FIRSTS_LEAF  // the second table's first child pointer names the first's first leaf
};

// Two tables of the log shape, log_first and log_second, each a root over
// five leaves, the table whose pointer strays with rowids from 1001, the
// other from 1: the page its first child pointer now names fits that
// pointer's rowid range, and the leaf it named is reached by no tree.
CarveFixture strayChildFixture(const std::string &dir, Stray stray, const std::string &carved)
{
    CarveFixture fixture = logFixture(dir, "stray" + std::to_string(static_cast<int>(stray)) + carved, carved);
    const bool firstStrays = stray != Stray::SECOND_TO_FIRSTS_LEAF;
    const std::string from = firstStrays ? "log_first" : "log_second";
    const std::string to = firstStrays ? "log_second" : "log_first";
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        createLogs(db, {"log_first", "log_second"});
        fillLog(db, from == carved ? &fixture : nullptr, from, 150, 1001);
        fillLog(db, to == carved ? &fixture : nullptr, to, 150);
    }
    std::string file = readFile(fixture.path);
    unsigned target = rootOf(fixture.path, to);
    if (stray != Stray::FIRST_TO_SECONDS_ROOT)
        target = be32At(file, childSlots(file, SMALL_PAGE, target).front());
    putBe32(file, childSlots(file, SMALL_PAGE, rootOf(fixture.path, from)).front(), target);
    writeFile(fixture.path, file);
    return fixture;
}

} // namespace

CarveFixture firstStraysToLeafFirstFixture(const std::string &dir)
{
    return strayChildFixture(dir, Stray::FIRST_TO_SECONDS_LEAF, "log_first");
}

CarveFixture firstStraysToLeafSecondFixture(const std::string &dir)
{
    return strayChildFixture(dir, Stray::FIRST_TO_SECONDS_LEAF, "log_second");
}

CarveFixture firstStraysToRootFirstFixture(const std::string &dir)
{
    return strayChildFixture(dir, Stray::FIRST_TO_SECONDS_ROOT, "log_first");
}

CarveFixture firstStraysToRootSecondFixture(const std::string &dir)
{
    return strayChildFixture(dir, Stray::FIRST_TO_SECONDS_ROOT, "log_second");
}

CarveFixture secondStraysToLeafFixture(const std::string &dir)
{
    return strayChildFixture(dir, Stray::SECOND_TO_FIRSTS_LEAF, "log_second");
}

namespace {

// Two tables of the log shape, log_one and log_two, whose names of one
// length give their leaves alike rows, each a root over five leaves.
// log_two's second child pointer is turned to log_one's second leaf, which
// fits that pointer's range; log_two's own second leaf is reached by no
// tree. Interleaved, log_one's rowids are odd and log_two's even, and the
// leaf lies nearer log_two's other leaves than log_one's; otherwise both
// tables hold the same rowids.
CarveFixture twinStraysFixture(const std::string &dir, const std::string &carved, bool interleaved)
{
    CarveFixture fixture = logFixture(dir, (interleaved ? "interleaved" : "samerowids") + carved, carved);
    const long long step = interleaved ? 2 : 1;
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        createLogs(db, {"log_one", "log_two"});
        // From 1001: rowids of two bytes each, which keep the leaves alike.
        fillLog(db, carved == "log_one" ? &fixture : nullptr, "log_one", 150, 1001, step);
        fillLog(db, carved == "log_two" ? &fixture : nullptr, "log_two", 150, 1000 + step, step);
    }
    std::string file = readFile(fixture.path);
    std::vector<size_t> one = childSlots(file, SMALL_PAGE, rootOf(fixture.path, "log_one"));
    std::vector<size_t> two = childSlots(file, SMALL_PAGE, rootOf(fixture.path, "log_two"));
    putBe32(file, two.at(1), be32At(file, one.at(1)));
    writeFile(fixture.path, file);
    return fixture;
}

} // namespace

CarveFixture interleavedStrayFirstFixture(const std::string &dir)
{
    return twinStraysFixture(dir, "log_one", true);
}

CarveFixture interleavedStraySecondFixture(const std::string &dir)
{
    return twinStraysFixture(dir, "log_two", true);
}

CarveFixture sameRowidsStrayFixture(const std::string &dir)
{
    return twinStraysFixture(dir, "log_one", false);
}

namespace {

// Where the file header keeps the first freelist trunk's page number.
const size_t FIRST_TRUNK = 32;

} // namespace

CarveFixture lostFreedLeavesFixture(const std::string &dir)
{
    // Two tables of the log shape: log_one, rowids 1 to 300, whose rows 60
    // to 200 are deleted at once, and log_two, rowids 1001 to 1150. The
    // deleted rows' leaves go to the freelist with their cells; the
    // freelist trunk then loses its list of leaves, so that those leaves
    // are reached by nothing.
    CarveFixture fixture = logFixture(dir, "lostfreed", "log_one");
    {
        SqliteFixture db(fixture.path, SMALL_PAGE);
        createLogs(db, {"log_one", "log_two"});
        fillLog(db, &fixture, "log_one", 300);
        fillLog(db, nullptr, "log_two", 150, 1001);
        db.exec("DELETE FROM log_one WHERE id BETWEEN 60 AND 200");
        for (long long rowid = 60; rowid <= 200; ++rowid)
            fixture.deleted.insert(rowid);
    }
    std::string file = readFile(fixture.path);
    unsigned trunk = be32At(file, FIRST_TRUNK);
    if (trunk != 0)
        putBe32(file, static_cast<size_t>(trunk - 1) * SMALL_PAGE + btree::TRUNK_LEAF_COUNT, 0);
    writeFile(fixture.path, file);
    return fixture;
}

} // namespace testsupport

// --- End of the pages two trees meet on.
