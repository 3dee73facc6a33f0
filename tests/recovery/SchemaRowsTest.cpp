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
