// The schema table read from the raw pages: the rows of root page 0 that
// every phone's databases hold (triggers, views, virtual tables) are schema
// rows that hold, not damage.
#include "SqliteFixture.h"
#include "TempDir.h"
#include "carve/SchemaRows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using quelt::sqlite::SchemaRow;
using quelt::sqlite::SchemaRows;
using testsupport::SqliteFixture;
using testsupport::TempDir;

// A schema with rows of root page 0 walks whole from page 1: nothing tells
// the walk to search the rest of the file, and every table and index keeps
// its row, on small pages too, where a trigger's names and root run onto
// overflow pages.
TEST(SchemaRows, RowsOfRootPageZeroAreNoDamage)
{
    const char *const TRIGGER =
        "CREATE TRIGGER after_delete_on_message_attachment_join_remove_the_orphaned_attachments AFTER DELETE ON "
        "message BEGIN DELETE FROM handle WHERE ROWID = OLD.handle_id; END";
    struct Case {
        const char *name;
        unsigned pageSize;
        std::vector<std::string> statements;
        std::set<std::string> tables; // the rows walked, by name
    };
    const Case cases[] = {
        {"a trigger", 4096, {TRIGGER}, {}},
        {"a trigger on pages of 512 bytes", 512, {TRIGGER}, {}},
        {"a view", 1024, {"CREATE VIEW texts AS SELECT text FROM message"}, {}},
        {"a virtual table of full-text search", 1024,
         {"CREATE VIRTUAL TABLE people USING fts4(First, Last, Email)"},
         {"people_content", "people_segments", "people_segdir", "people_docsize", "people_stat",
          "sqlite_autoindex_people_segdir_1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("schema.db");
        {
            SqliteFixture db(path, c.pageSize);
            db.exec("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT)");
            db.exec("CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, handle_id INTEGER, text TEXT)");
            db.exec("CREATE INDEX message_idx_handle ON message(handle_id)");
            for (const std::string &statement : c.statements)
                db.exec(statement);
        }
        const std::string bytes = testsupport::readFile(path);
        const unsigned pages = static_cast<unsigned>(bytes.size() / c.pageSize);
        bool damaged = true;
        const std::vector<SchemaRow> rows = SchemaRows::walk(
            pages, c.pageSize, [&](unsigned n) { return bytes.data() + static_cast<size_t>(n - 1) * c.pageSize; },
            [](unsigned) { return false; }, false, &damaged);
        EXPECT_FALSE(damaged);
        std::set<std::string> names;
        for (const SchemaRow &row : rows)
            names.insert(row.name);
        std::set<std::string> expected = c.tables;
        expected.insert({"handle", "message", "message_idx_handle", "sqlite_sequence"});
        EXPECT_EQ(names, expected);
    }
}

// One damaged byte of a table's schema record: a serial type or the header
// size that no longer adds up to the payload, a type or a name that SQLite
// reads past or that the CREATE text gives. The row keeps its name, its root page and its CREATE text;
// none is read from another field's bytes.
TEST(SchemaRows, DamagedRecordKeepsItsNameRootAndText)
{
    const std::string NAME = "chat_one";
    const std::string SQL = "CREATE TABLE chat_one (a INTEGER, b TEXT)";
    const unsigned PAGE_SIZE = 1024;
    // The record's header: its size, then the serial types of type, name,
    // tbl_name, rootpage and sql, one byte each; then "table" and the name.
    const size_t HEADER_BYTES = 6;
    const size_t TYPE_AT = HEADER_BYTES;
    const size_t NAME_AT = TYPE_AT + 5;
    const size_t TABLE_NAME_AT = NAME_AT + NAME.size();
    struct Case {
        const char *damage;
        size_t at; // from the record's start
        int change;
    };
    const Case cases[] = {
        {"the header size one short", 0, -1},
        {"the type's serial type that of a blob", 1, -1},
        {"the name's serial type one byte short", 2, -2},
        {"the tbl_name's serial type one byte long", 3, +2},
        {"the root page's serial type two bytes", 4, +1},
        {"the name's serial type joined to the next by its high bit", 2, 0x80},
        {"the type in capitals", TYPE_AT, 'T' - 't'},
        {"a letter of the type", TYPE_AT + 2, 1},
        {"a letter of the name", NAME_AT + 1, 1},
        {"a letter of the tbl_name", TABLE_NAME_AT + 1, 1},
    };
    TempDir dir;
    const std::string path = dir.file("schema.db");
    {
        SqliteFixture db(path, PAGE_SIZE);
        db.exec("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT)");
        db.exec(SQL);
        db.exec("CREATE TABLE chat_two (a INTEGER, b TEXT)");
    }
    const std::string intact = testsupport::readFile(path);
    const unsigned pages = static_cast<unsigned>(intact.size() / PAGE_SIZE);
    auto rowsOf = [&](const std::string &bytes) {
        return SchemaRows::walk(
            pages, PAGE_SIZE, [&](unsigned n) { return bytes.data() + static_cast<size_t>(n - 1) * PAGE_SIZE; },
            [](unsigned) { return false; });
    };
    auto rowNamed = [](const std::vector<SchemaRow> &rows, const std::string &name) {
        for (const SchemaRow &row : rows) {
            if (row.name == name)
                return row;
        }
        return SchemaRow();
    };
    const SchemaRow expected = rowNamed(rowsOf(intact), NAME);
    ASSERT_EQ(expected.sql, SQL);
    const size_t record = intact.find("table" + NAME + NAME) - HEADER_BYTES;
    ASSERT_EQ(static_cast<unsigned char>(intact[record]), HEADER_BYTES);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.damage);
        std::string damaged = intact;
        damaged[record + c.at] = static_cast<char>(damaged[record + c.at] + c.change);
        const std::vector<SchemaRow> rows = rowsOf(damaged);
        const SchemaRow row = rowNamed(rows, NAME);
        EXPECT_EQ(row.type, "table");
        EXPECT_EQ(row.root, expected.root);
        EXPECT_EQ(row.sql, SQL);
        std::set<unsigned> roots;
        for (const SchemaRow &other : rows)
            EXPECT_TRUE(roots.insert(other.root).second) << other.name << " takes root " << other.root;
    }
}
