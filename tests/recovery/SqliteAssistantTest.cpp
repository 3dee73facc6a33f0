#include "sqlite/SqliteAssistant.h"
#include "sqlite/SqliteConnection.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dirent.h>

#include <map>

using quelt::common::Incident;
using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::baseapi::SqliteConnection;
using quelt::sqlite::baseapi::StatementRow;
using testsupport::TempDir;

namespace {
// An open connection, closed at the end of the test.
class Connection {
public:
    explicit Connection(const std::string &path = "", bool readOnly = false)
    {
        Incident incident;
        db_ = readOnly ? SqliteConnection::openReadOnly(path, incident)
                       : SqliteConnection::openReadWrite(path, incident);
        EXPECT_TRUE(db_) << incident.toString("; ");
    }

    void *get() const { return db_.get(); }
    void run(const std::string &sql) const
    {
        Incident incident;
        SqliteAssistant::executeSql(get(), sql, incident);
        ASSERT_TRUE(incident.succeeded()) << incident.toString("; ");
    }
    long long count(const std::string &table) const
    {
        Incident incident;
        ResultSet result;
        SqliteAssistant::query(get(), 0, "SELECT count(*) FROM " + table, result, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
        return incident.succeeded() ? result.getValue(0, "count(*)")->getIntegerValue() : -1;
    }

private:
    SqliteConnection db_;
};

const char *const TEN_ROWS = "CREATE TABLE t(n INTEGER);"
                             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) "
                             "INSERT INTO t SELECT x FROM c;";

// Every file of a folder with its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const TempDir &dir)
{
    std::map<std::string, std::string> files;
    DIR *folder = opendir(dir.path().c_str());
    while (dirent *entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            files[name] = testsupport::readFile(dir.file(name));
    }
    closedir(folder);
    return files;
}

std::string names(const Snapshot &files)
{
    std::string list;
    for (const auto &file : files)
        list += "[" + file.first + "]";
    return list;
}

// Three rows, each alone on a 512-byte page; the third row's page gets an
// invalid page type, so reading it fails with SQLITE_CORRUPT (11).
std::string databaseCorruptAtThirdRow(const TempDir &dir)
{
    const std::string path = dir.file("corrupt.db");
    {
        Connection db(path);
        db.run("PRAGMA page_size=512; CREATE TABLE t(v TEXT);"
               "INSERT INTO t VALUES (replace(hex(zeroblob(150)), '0', 'A')),"
               " (replace(hex(zeroblob(150)), '0', 'B')), (replace(hex(zeroblob(150)), '0', 'C'));");
    }
    std::string bytes = testsupport::readFile(path);
    size_t third = bytes.find(std::string(300, 'C'));
    EXPECT_NE(third, std::string::npos);
    bytes[third / 512 * 512] = 0;
    testsupport::writeFile(path, bytes);
    return path;
}
} // namespace

TEST(SqliteAssistant, QueryTypesEveryCell)
{
    Connection db;
    ResultSet result;
    Incident incident;
    SqliteAssistant::query(db.get(), 0,
                           "SELECT 7 AS i, 2.5 AS r, CAST(x'610062' AS TEXT) AS t, x'00ff10' AS b, x'' AS e, NULL AS z",
                           result, incident);
    ASSERT_TRUE(incident.succeeded());
    ASSERT_EQ(result.getRowsNum(), 1u);
    EXPECT_EQ(result.getValue(0, "i")->getIntegerValue(), 7);
    EXPECT_EQ(result.getValue(0, "r")->getRealValue(), 2.5);
    EXPECT_EQ(result.getValue(0, "t")->getTextValue(), "a"); // cut at the zero byte
    auto blob = result.getValue(0, "b")->getBlobValue();
    EXPECT_EQ(std::string(blob.first.get(), blob.second), std::string("\x00\xff\x10", 3));
    auto empty = result.getValue(0, "e");
    EXPECT_TRUE(empty->isBlob());
    EXPECT_EQ(empty->getBlobValue().second, 0u);
    EXPECT_TRUE(result.getValue(0, "z")->isNull());
}

TEST(SqliteAssistant, RowCap)
{
    Connection db;
    db.run(TEN_ROWS);
    for (unsigned int cap : {0u, 3u, 10u, 11u}) {
        ResultSet result;
        Incident incident(-7);
        SqliteAssistant::query(db.get(), cap, "SELECT n FROM t ORDER BY n", result, incident);
        EXPECT_TRUE(incident.succeeded());
        EXPECT_EQ(result.getRowsNum(), cap == 3 ? 3u : 10u) << cap;
        std::vector<std::string> texts =
            SqliteAssistant::queryTextValuesFromSingleField(db.get(), cap, "SELECT n FROM t ORDER BY n", incident);
        EXPECT_TRUE(incident.succeeded());
        EXPECT_EQ(texts.size(), cap == 3 ? 3u : 10u) << cap;
    }
}

TEST(SqliteAssistant, QueryFailures)
{
    Connection db;
    db.run(TEN_ROWS);
    ResultSet result;
    Incident incident;
    SqliteAssistant::query(db.get(), 0, "SELECT n FROM t", result, incident);
    ASSERT_EQ(result.getRowsNum(), 10u);

    const struct {
        const char *sql;
        const char *message;
    } cases[] = {
        {"SELEC n FROM t", "Prepare statement[SELEC n FROM t]: near \"SELEC\": syntax error"},
        {"SELECT n FROM nosuch", "Prepare statement[SELECT n FROM nosuch]: no such table: nosuch"},
    };
    for (const auto &c : cases) {
        SqliteAssistant::query(db.get(), 0, c.sql, result, incident);
        EXPECT_EQ(incident.getMessage(), c.message);
        EXPECT_EQ(incident.getCode(), Incident::FAIL_GENERAL);
        EXPECT_EQ(incident.getFilename(), "src/SqliteAssistant");
        EXPECT_EQ(incident.getFunctionName(), "query");
        EXPECT_EQ(result.getRowsNum(), 10u); // untouched
        SqliteAssistant::queryTextValuesFromSingleField(db.get(), 0, c.sql, incident);
        EXPECT_EQ(incident.getMessage(), c.message);
    }

    // No statement at all: SQLite refuses to step it.
    for (const char *nothing : {"", "   ", "-- a comment"}) {
        SqliteAssistant::query(db.get(), 0, nothing, result, incident);
        EXPECT_EQ(incident.getMessage(), "Step return code[21]!") << nothing;
        EXPECT_EQ(result.getColsNum(), 0u);
    }
}

TEST(SqliteAssistant, StepFailureKeepsTheRowsReadBeforeIt)
{
    TempDir dir;
    Connection db(databaseCorruptAtThirdRow(dir), true);
    ResultSet result;
    Incident incident;
    SqliteAssistant::query(db.get(), 0, "SELECT substr(v, 1, 1) AS v FROM t", result, incident);
    EXPECT_EQ(incident.getMessage(), "Step return code[11]!");
    ASSERT_EQ(result.getRowsNum(), 2u);
    EXPECT_EQ(result.getValue(1, "v")->getTextValue(), "B");

    std::vector<std::string> texts =
        SqliteAssistant::queryTextValuesFromSingleField(db.get(), 0, "SELECT v FROM t", incident);
    EXPECT_EQ(incident.getMessage(), "Step return code[11]!");
    EXPECT_TRUE(texts.empty());
}

// The streaming read: each row's cells in place, every row, a stop when
// the taker asks for it, and the failures the query reports.
TEST(SqliteAssistant, ForEachRowHandsOverEveryRowInTurn)
{
    Connection db;
    db.run(TEN_ROWS);
    Incident incident(-7);
    std::vector<std::string> cells;
    SqliteAssistant::forEachRow(
        db.get(), "SELECT 7, 2.5, CAST(x'610062' AS TEXT), NULL",
        [&](const StatementRow &row) {
            for (int column = 0; column < 5; ++column)
                cells.push_back(std::to_string(row.isInteger(column)) + std::to_string(row.isText(column)) +
                                std::to_string(row.isNull(column)) + ":" + row.text(column));
            EXPECT_EQ(row.integer(0), 7);
            return true;
        },
        incident);
    EXPECT_TRUE(incident.succeeded());
    // A column past the last reads as NULL; a text is cut at its zero byte.
    EXPECT_EQ(cells, (std::vector<std::string>{"100:7", "000:2.5", "010:a", "001:", "001:"}));

    for (long long stopAt : {0LL, 4LL, 10LL}) {
        std::vector<long long> seen;
        incident = Incident(-7);
        SqliteAssistant::forEachRow(
            db.get(), "SELECT n FROM t ORDER BY n",
            [&](const StatementRow &row) {
                seen.push_back(row.integer(0));
                return row.integer(0) != stopAt;
            },
            incident);
        EXPECT_TRUE(incident.succeeded()) << stopAt;
        EXPECT_EQ(seen.size(), stopAt == 0 ? 10u : static_cast<size_t>(stopAt)) << stopAt;
        EXPECT_EQ(seen.back(), stopAt == 0 ? 10 : stopAt);
    }

    int calls = 0;
    auto count = [&calls](const StatementRow &) { return ++calls > 0; };
    SqliteAssistant::forEachRow(db.get(), "SELECT n FROM nosuch", count, incident);
    EXPECT_EQ(incident.getMessage(), "Prepare statement[SELECT n FROM nosuch]: no such table: nosuch");
    EXPECT_EQ(incident.getFunctionName(), "forEachRow");
    TempDir dir;
    Connection corrupt(databaseCorruptAtThirdRow(dir), true);
    SqliteAssistant::forEachRow(corrupt.get(), "SELECT substr(v, 1, 1) FROM t", count, incident);
    EXPECT_EQ(incident.getMessage(), "Step return code[11]!");
    EXPECT_EQ(calls, 2);
}

TEST(SqliteAssistant, QueryRunsTheFirstStatementAndExecuteSqlAll)
{
    Connection db;
    db.run(TEN_ROWS);
    const std::string twoStatements = "SELECT count(*) AS c FROM t; DELETE FROM t;";
    ResultSet result;
    Incident incident;
    SqliteAssistant::query(db.get(), 0, twoStatements, result, incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(result.getValue(0, "c")->getIntegerValue(), 10);
    EXPECT_EQ(db.count("t"), 10);

    SqliteAssistant::executeSql(db.get(), twoStatements, incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(db.count("t"), 0);

    // A statement without columns is stepped to its end.
    SqliteAssistant::query(db.get(), 0, "INSERT INTO t VALUES (1)", result, incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(result.getColsNum(), 0u);
    EXPECT_EQ(db.count("t"), 1);
}

TEST(SqliteAssistant, ExecuteSqlPutsSqlitesTextBeforeTheStatement)
{
    Connection db;
    Incident incident;
    const std::string sql = "CREATE TABLE t(a); CREATE TABLE t(a);";
    SqliteAssistant::executeSql(db.get(), sql, incident);
    EXPECT_EQ(incident.getMessage(), "table t already exists[" + sql + "]");
    EXPECT_EQ(incident.getFunctionName(), "executeSql");
    EXPECT_EQ(db.count("t"), 0);
}

TEST(SqliteAssistant, SingleFieldValues)
{
    Connection db;
    db.run("CREATE TABLE t(a, b); INSERT INTO t VALUES ('x', 1), (NULL, 2), (3, 3);");
    Incident incident;
    EXPECT_EQ(SqliteAssistant::queryTextValuesFromSingleField(db.get(), 0, "SELECT a FROM t ORDER BY b", incident),
              (std::vector<std::string>{"x", "", "3"}));
    EXPECT_TRUE(incident.succeeded());
    for (const char *sql : {"SELECT a, b FROM t", "DELETE FROM t"}) {
        EXPECT_TRUE(SqliteAssistant::queryTextValuesFromSingleField(db.get(), 0, sql, incident).empty());
        EXPECT_EQ(incident.getMessage(), std::string("Query columns[") + (*sql == 'S' ? "2" : "0") + "] more than 1!");
    }
    EXPECT_EQ(db.count("t"), 3);
}

TEST(SqliteAssistant, OpenDatabase)
{
    Connection first;
    Connection second;
    first.run("CREATE TABLE only_here(a)");
    second.run("CREATE TABLE only_here(a)"); // a separate private database

    TempDir dir;
    Incident incident;
    const std::string missingFolder = dir.file("missing/x.db");
    EXPECT_EQ(SqliteAssistant::openDatabase(missingFolder, incident), nullptr);
    EXPECT_EQ(incident.getMessage(), "Open database[" + missingFolder + "]: unable to open database file");
    EXPECT_EQ(SqliteAssistant::openDatabaseUnsynchronised(missingFolder, incident), nullptr);
    EXPECT_EQ(incident.getMessage(), "Open database[" + missingFolder + "]: unable to open database file");
    EXPECT_EQ(SqliteAssistant::openDatabaseReadOnly(dir.file("absent.db"), incident), nullptr);
    EXPECT_EQ(incident.getMessage(), "Open database[" + dir.file("absent.db") + "]: unable to open database file");
    EXPECT_EQ(incident.getFunctionName(), "openDatabaseReadOnly");
    EXPECT_EQ(snapshot(dir).size(), 0u);
    SqliteAssistant::closeDatabase(nullptr);
}

TEST(SqliteAssistant, ReadOnlyOpenLeavesAWalDatabaseFolderUntouched)
{
    TempDir dir;
    // Characters that mean something in a URI stay part of the name.
    const std::string path = dir.file("sms 100%?#.db");
    {
        Connection db(path);
        db.run("PRAGMA journal_mode=WAL;");
        db.run(TEN_ROWS);
    }
    const Snapshot before = snapshot(dir);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before.begin()->second[18], 2); // WAL read version

    {
        Connection db(path, true);
        EXPECT_EQ(db.count("t"), 10);
        Incident incident;
        SqliteAssistant::executeSql(db.get(), "INSERT INTO t VALUES (11)", incident);
        EXPECT_EQ(incident.getMessage(), "attempt to write a readonly database[INSERT INTO t VALUES (11)]");
        EXPECT_EQ(names(snapshot(dir)), names(before));
    }
    EXPECT_TRUE(snapshot(dir) == before) << names(snapshot(dir));
}

TEST(SqliteAssistant, JournalModeAndCheckpoint)
{
    TempDir dir;
    Connection wal(dir.file("wal.db"));
    wal.run("PRAGMA journal_mode=WAL;");
    wal.run(TEN_ROWS);
    Incident incident;
    EXPECT_EQ(SqliteAssistant::getJournalModeOfSchema(wal.get(), "main", incident), "wal");
    long long busy = -9, log = -9, checkpointed = -9;
    SqliteAssistant::walCheckpoint(wal.get(), "main", busy, log, checkpointed, incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(busy, 0);
    EXPECT_GT(log, 0);
    EXPECT_EQ(checkpointed, log);

    Connection temporary;
    EXPECT_EQ(SqliteAssistant::getJournalModeOfSchema(temporary.get(), "main", incident), "delete");
    SqliteAssistant::walCheckpoint(temporary.get(), "main", busy, log, checkpointed, incident);
    EXPECT_TRUE(incident.succeeded());
    EXPECT_EQ(log, -1); // not in WAL mode

    EXPECT_EQ(SqliteAssistant::getJournalModeOfSchema(temporary.get(), "nosuch", incident), "");
    EXPECT_EQ(incident.getMessage(), "Prepare statement[PRAGMA nosuch.journal_mode;]: unknown database nosuch");
}

TEST(SqliteAssistant, KeyPragmasChangeNothingAndKeepTheKeyOutOfMessages)
{
    Connection db;
    db.run(TEN_ROWS);
    Incident incident;
    for (const char *key : {"0123abcd", "it's"}) {
        SqliteAssistant::decryptDatabase(db.get(), key, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
        SqliteAssistant::encryptDatabase(db.get(), key, incident);
        EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    }
    EXPECT_EQ(db.count("t"), 10);


    // A refused statement is reported without the key.
    sqlite3_set_authorizer(
        static_cast<sqlite3 *>(db.get()),
        [](void *, int action, const char *, const char *, const char *, const char *) {
            return action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
        },
        nullptr);
    SqliteAssistant::decryptDatabase(db.get(), "s3cret", incident);
    EXPECT_EQ(incident.getMessage(), "Prepare statement[PRAGMA key='******';]: not authorized");
    SqliteAssistant::encryptDatabase(db.get(), "it's", incident);
    EXPECT_EQ(incident.getMessage(), "Prepare statement[PRAGMA rekey='******';]: not authorized");
}

TEST(SqliteAssistant, DumpBetweenMemoryAndFile)
{
    TempDir dir;
    Connection memory;
    memory.run(TEN_ROWS);
    Incident incident;
    SqliteAssistant::dump(memory.get(), dir.file("copy.db"), SqliteAssistant::DUMP_DIRECTION_FROM_MEMORY_TO_FILE,
                          incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");

    Connection restored;
    SqliteAssistant::dump(restored.get(), dir.file("copy.db"), SqliteAssistant::DUMP_DIRECTION_FROM_FILE_TO_MEMORY,
                          incident);
    EXPECT_TRUE(incident.succeeded()) << incident.toString("; ");
    EXPECT_EQ(restored.count("t"), 10);

    SqliteAssistant::dump(memory.get(), dir.file("other.db"), 3, incident);
    EXPECT_EQ(incident.getMessage(), "Unknown dump direction[3]");

    // A failed copy is reported, not passed off as success.
    testsupport::writeFile(dir.file("garbage.db"), std::string(4096, 'x'));
    SqliteAssistant::dump(memory.get(), dir.file("garbage.db"), SqliteAssistant::DUMP_DIRECTION_FROM_MEMORY_TO_FILE,
                          incident);
    EXPECT_EQ(incident.getMessage(), "file is not a database");
    EXPECT_EQ(incident.getFunctionName(), "dump");
}

TEST(SqliteAssistant, BindHelpers)
{
    Connection db;
    db.run("CREATE TABLE t(i INTEGER, j INTEGER, s TEXT)");
    sqlite3_stmt *insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(static_cast<sqlite3 *>(db.get()), "INSERT INTO t VALUES (:i, :j, :s)", -1, &insert,
                                 nullptr),
              SQLITE_OK);
    Incident incident;
    SqliteAssistant::bindTextValueToField("s", insert, 3, false, true, "ignored", incident);
    EXPECT_EQ(incident.getMessage(), "Bind[s] ERROR: NOT NULL!");
    EXPECT_EQ(incident.getFunctionName(), "bindTextValueToField");
    SqliteAssistant::bindIntValueToField("i", insert, 1, false, false, 7, incident);
    EXPECT_TRUE(incident.succeeded());
    SqliteAssistant::bindInt64ValueToField("j", insert, 2, true, false, 1LL << 40, incident);
    EXPECT_TRUE(incident.succeeded());
    SqliteAssistant::bindTextValueToField("s", insert, 3, true, false, "abc", incident);
    EXPECT_TRUE(incident.succeeded());
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);

    sqlite3_reset(insert);
    SqliteAssistant::bindTextValueToField("s", insert, 3, true, true, "ignored", incident);
    EXPECT_TRUE(incident.succeeded());
    SqliteAssistant::bindIntValueToField("x", insert, 4, true, false, 1, incident);
    EXPECT_EQ(incident.getMessage(), "Bind[x] ERROR: column index out of range!");
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);

    ResultSet result;
    SqliteAssistant::query(db.get(), 0, "SELECT i, j, s FROM t ORDER BY rowid", result, incident);
    ASSERT_EQ(result.getRowsNum(), 2u);
    EXPECT_EQ(result.getValue(0, "j")->getIntegerValue(), 1LL << 40);
    EXPECT_EQ(result.getValue(0, "s")->getTextValue(), "abc");
    EXPECT_TRUE(result.getValue(1, "s")->isNull());
}
