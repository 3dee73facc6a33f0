#include "schema/Table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using quelt::common::Incident;
using quelt::sqlite::schema::Field;
using quelt::sqlite::schema::Table;

namespace {
std::unique_ptr<Table> parsed(const std::string &ddl)
{
    Incident incident;
    std::unique_ptr<Table> table(Table::parse(ddl, incident));
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    return table;
}
} // namespace

TEST(Table, PushBackNeedsTheNextPosition)
{
    Table table("t");
    Incident incident;
    table.pushBack(Field(0, "a", "INT"), incident);
    EXPECT_TRUE(incident.succeeded());
    table.pushBack(Field(2, "c", "INT"), incident);
    EXPECT_EQ(incident.getMessage(), "push_back index[1] != fieldIndex[2], please push_back field successively!");
    EXPECT_EQ(incident.getFilename(), "src/Table");
    EXPECT_EQ(incident.getFunctionName(), "pushBack");
    EXPECT_EQ(table.getFieldNum(), 1u);
    EXPECT_EQ(table.getFieldIndex("c", incident), 0u);
    EXPECT_FALSE(incident.succeeded());
}

TEST(Table, LookupsByExactNameAndPosition)
{
    auto table = parsed("CREATE TABLE t (a INT, text TEXT, a BLOB, b REAL PRIMARY KEY, c INTEGER PRIMARY KEY)");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->getFieldNum(), 5u);
    Incident incident;

    // A repeated name counts as a field; the name leads to the first one.
    EXPECT_EQ(table->getFieldIndex("a", incident), 0u);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(table->getFieldByFieldIndex(2, incident).getDeclaredType(), "BLOB");
    EXPECT_EQ(table->getFieldByFieldName("text", incident).getFieldIndex(), 1u);

    EXPECT_EQ(table->getFieldIndex("Text", incident), 0u);
    EXPECT_EQ(incident.getMessage(), "Field[Text] in Table[t] not found!");
    EXPECT_EQ(incident.getFunctionName(), "getFieldIndex");
    const Field &none = table->getFieldByFieldName("TEXT", incident);
    EXPECT_EQ(incident.getFunctionName(), "getFieldByFieldName");
    EXPECT_EQ(none.getFieldName(), "");
    EXPECT_TRUE(none.isBLOB());

    const Field &overflow = table->getFieldByFieldIndex(5, incident);
    EXPECT_EQ(incident.getMessage(), "Field Index[5] of Table[t] overflow!");
    EXPECT_EQ(&overflow, &none);

    std::vector<std::string> keys;
    for (const Field &key : table->getPrimarykey())
        keys.push_back(key.getFieldName());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "c"}));
}

TEST(Table, SetNotNullStopsAtTheFirstMissingName)
{
    auto table = parsed("CREATE TABLE message (text TEXT, handle_id INTEGER, other TEXT)");
    ASSERT_TRUE(table);
    Incident incident;
    table->setNotNullToFields({"text", "nosuch", "other"}, incident);
    EXPECT_EQ(incident.getMessage(), "Field[nosuch] in Table[message] not found!");
    EXPECT_EQ(incident.getFunctionName(), "setNotNullToField");
    EXPECT_TRUE(table->getFieldByFieldName("text", incident).isNotNull());
    EXPECT_FALSE(table->getFieldByFieldName("other", incident).isNotNull());

    Incident untouched(-5);
    table->setNotNullToFields({}, untouched);
    EXPECT_EQ(untouched.getCode(), -5);
    table->setNotNullToFields({"handle_id"}, untouched);
    EXPECT_TRUE(untouched.succeeded());
}

TEST(Table, Serialize)
{
    auto table = parsed("CREATE TABLE t (id VARCHAR(64) NOT NULL DEFAULT 0, n INTEGER PRIMARY KEY)");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->serialize(),
              "CREATE TABLE t (\r\n    id VARCHAR(64) NOT NULL DEFAULT 0,\r\n    n INTEGER PRIMARY KEY);");
    EXPECT_EQ(Table("empty").serialize(), "CREATE TABLE empty (\r\n");

    // What serialize writes parses back to the same table.
    auto again = parsed(table->serialize());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->serialize(), table->serialize());
}

TEST(Table, CheckNameAndFields)
{
    EXPECT_TRUE(Table("_t1").check());
    EXPECT_FALSE(Table("").check());
    EXPECT_FALSE(Table("1t").check());
    EXPECT_FALSE(Table("a-b").check());

    Table table("t");
    Incident incident;
    table.pushBack(Field(0, "ok", "TEXT"), incident);
    EXPECT_TRUE(table.check());
    table.pushBack(Field(1, "no type", ""), incident);
    EXPECT_FALSE(table.check());

    Table copy = table;
    table.clear();
    EXPECT_EQ(table.getFieldNum(), 0u);
    EXPECT_EQ(table.getTableName(), "");
    EXPECT_EQ(copy.getFieldNum(), 2u);
    EXPECT_EQ(copy.getFieldIndex("no type", incident), 1u);
}

namespace {
// The column SQLite itself makes the rowid's alias: a row inserted with no
// values reads back a value (its rowid) in that column only. -1 for none.
int sqliteRowidAlias(const std::string &ddl)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt *row = nullptr;
    int alias = -2;
    if (sqlite3_exec(db, (ddl + "; INSERT INTO t DEFAULT VALUES;").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &row, nullptr) == SQLITE_OK && sqlite3_step(row) == SQLITE_ROW) {
        alias = -1;
        for (int i = 0; i < sqlite3_column_count(row); ++i)
            if (sqlite3_column_type(row, i) != SQLITE_NULL)
                alias = i;
    }
    sqlite3_finalize(row);
    sqlite3_close(db);
    return alias;
}
} // namespace

TEST(Table, RowidAliasFollowsSqlite)
{
    const struct {
        const char *ddl;
        int alias;
    } cases[] = {
        {"CREATE TABLE t (x INTEGER PRIMARY KEY, y TEXT)", 0},
        {"CREATE TABLE t (y TEXT, x integer primary key asc)", 1},
        {"CREATE TABLE t (x INTEGER CONSTRAINT pk NULL PRIMARY KEY AUTOINCREMENT, y TEXT)", 0},
        {"CREATE TABLE t ([x] \"INTEGER\" PRIMARY KEY, y TEXT)", 0},
        {"CREATE TABLE t (x INTEGER PRIMARY KEY DESC, y TEXT)", -1},
        {"CREATE TABLE t (x INT PRIMARY KEY, y TEXT)", -1},
        {"CREATE TABLE t (x BIGINT PRIMARY KEY, y TEXT)", -1},
        {"CREATE TABLE t (x INTEGER(10) PRIMARY KEY, y TEXT)", -1},
        {"CREATE TABLE t (x INTEGER UNSIGNED PRIMARY KEY, y TEXT)", -1},
        {"CREATE TABLE t (x TEXT PRIMARY KEY, y TEXT)", -1},
        {"CREATE TABLE t (x TEXT, y TEXT)", -1},
        // A table constraint naming one INTEGER column, found in any case;
        // here DESC does not matter.
        {"CREATE TABLE t (y TEXT, x INTEGER, PRIMARY KEY (x))", 1},
        {"CREATE TABLE t (y TEXT, X INTEGER, CONSTRAINT pk PRIMARY KEY (\"x\" COLLATE nocase DESC))", 1},
        {"CREATE TABLE t (x INTEGER, y INTEGER, PRIMARY KEY (x, y))", -1},
        {"CREATE TABLE t (x INT, y TEXT, PRIMARY KEY (x))", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ddl);
        ASSERT_EQ(sqliteRowidAlias(c.ddl), c.alias);
        auto table = parsed(c.ddl);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->getRowidAliasIndex(), c.alias);
    }

    // A WITHOUT ROWID table has no rowid to stand for.
    auto table = parsed("CREATE TABLE t (x INTEGER PRIMARY KEY, y TEXT) WITHOUT ROWID");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getRowidAliasIndex(), -1);
    table->setWithoutRowid(false);
    EXPECT_EQ(table->getRowidAliasIndex(), 0);
    Table copy = *table;
    table->clear();
    EXPECT_EQ(copy.getRowidAliasIndex(), 0);
}
