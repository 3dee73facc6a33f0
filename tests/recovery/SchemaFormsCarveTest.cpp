// Carving tables whose CREATE TABLE text uses quoted names or a primary key
// that is not the rowid: the carver reads each from the text SQLite keeps in
// sqlite_master and finds every live and every deleted row with its key.
#include "CarveKit.h"
#include "SqliteFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

using namespace testsupport;
using quelt::sqlite::Record;

namespace {

struct SchemaForm {
    const char *table; // as SQL names it
    const char *ddl;
    bool keyIsRowid;   // column 0 stands for the rowid and is stored as NULL
};

const SchemaForm FORMS[] = {
    {"\"Contact List\"",
     "CREATE TABLE \"Contact List\" (\"key\"INTEGER, [full name] TEXT NOT NULL, `it``s note` TEXT)", false},
    {"[people]", "CREATE TABLE [people] ([id] INTEGER PRIMARY KEY, 'name' TEXT NOT NULL, note TEXT)", true},
    {"t", "CREATE TABLE t (id INT PRIMARY KEY, name TEXT NOT NULL, note TEXT)", false},
    {"t", "CREATE TABLE t (id INTEGER PRIMARY KEY DESC, name TEXT NOT NULL, note TEXT)", false},
    {"t", "CREATE TABLE t (id INTEGER, name TEXT NOT NULL, note TEXT, PRIMARY KEY (id DESC))", true},
};

const int ROWS = 24;
const long long FIRST_KEY = 1000;

// Keys and rowids from 1000 on and payloads over 127 bytes: a freeblock
// header written over a deleted cell takes its payload size and rowid only.
SqlRow row(int i)
{
    return {SqlValue::of(FIRST_KEY + 7 * i), SqlValue::text("name " + std::to_string(i) + " " + patternText(140, i)),
            i % 4 == 0 ? SqlValue::null() : SqlValue::text("note " + std::to_string(i))};
}

std::string storedDdl(const std::string &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    std::string ddl;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='table'", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        ddl = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ddl;
}

std::string unquoted(const std::string &name)
{
    return name[0] == '"' || name[0] == '[' ? name.substr(1, name.size() - 2) : name;
}

bool atLiveCell(const Record &record, const std::map<unsigned, std::vector<unsigned>> &live)
{
    auto head = record.getRecordSkippedHead();
    auto page = live.find(record.getPageNumber());
    return head && head->isValid(1) && page != live.end() &&
           std::count(page->second.begin(), page->second.end(), head->getRecordSizeOffset()) == 1;
}

// Whether the record holds the row, its key either stored or, for a rowid
// alias, NULL in the record and (in a live cell) the cell's rowid.
bool holdsRowAndKey(const Record &record, const SqlRow &values, const SchemaForm &form, bool live)
{
    auto key = record.getFieldValueByFieldIndex(0);
    if (!key || !holdsRow(record, values))
        return false;
    if (!form.keyIsRowid)
        return key->isInteger() && key->getIntegerValue() == values[0].integer;
    return key->isNull() && (!live || record.getRecordSkippedHead()->getRowId() == values[0].integer);
}

} // namespace

TEST(SchemaFormsCarve, QuotedNamesAndKeysThatAreNotTheRowid)
{
    for (const SchemaForm &form : FORMS) {
        SCOPED_TRACE(form.ddl);
        TempDir dir;
        const std::string path = dir.file("forms.db");
        std::vector<SqlRow> rows;
        std::set<int> deleted;
        {
            SqliteFixture fixture(path, 1024);
            fixture.exec(form.ddl);
            // Rowids of the rows that follow start at 1000.
            fixture.exec(std::string("INSERT INTO ") + form.table + " VALUES(999, 'first', NULL)");
            fixture.exec(std::string("UPDATE ") + form.table + " SET rowid = 999");
            for (int i = 0; i < ROWS; ++i) {
                rows.push_back(row(i));
                fixture.insert(form.table, rows.back());
            }
            for (int i = 1; i < ROWS; i += 3) {
                deleted.insert(i);
                fixture.erase(form.table, form.keyIsRowid ? rows[i][0].integer : FIRST_KEY + i);
            }
            fixture.close();
        }
        const auto live = liveCellOffsets(path, unquoted(form.table));
        CarveResult result = carve(path, storedDdl(path), false, 1);
        ASSERT_EQ(result.failure, "");
        for (int i = 0; i < ROWS; ++i) {
            const bool isLive = deleted.count(i) == 0;
            bool found = false;
            for (const Record &record : result.records)
                found = found || (atLiveCell(record, live) == isLive && holdsRowAndKey(record, rows[i], form, isLive));
            EXPECT_TRUE(found) << (isLive ? "live" : "deleted") << " row " << i;
        }
    }
}
