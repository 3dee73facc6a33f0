#ifndef LOOMFIX_SW_SQLITE_H
#define LOOMFIX_SW_SQLITE_H

#include <sqlite3.h>

#include "carve/Database.h"
#include "sqlite/SqliteConnection.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sw {

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A connection used by one thread at a time.
struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

// A connection to an input database, read-only.
using InputDatabase = quelt::sqlite::baseapi::SqliteConnection;

// The write-ahead log SQLite keeps beside a database: the path with "-wal".
std::string logOf(const std::string &path);

// Opens an input database read-only, honouring the rollback journal or
// write-ahead log beside it, so that only committed rows are read; nothing
// is written beside it (the pages the log gives are read from memory).
// Null, with the reason in error, when the file is missing, empty, not a
// database, or has a hot journal (a read-only connection cannot roll it
// back, and the pages it would undo are uncommitted). A database whose
// schema SQLite finds malformed, or that SQLite takes for no database (a
// header field it refuses), opens, with the reason in error, where
// malformed is given: its pages may still tell its tables. A log SQLite
// does not read whole is said in logFailure, where given.
InputDatabase openInput(const std::string &path, std::string &error, bool *malformed = nullptr,
                        std::string *logFailure = nullptr);
// As openInput, opening pages on the file and its log as well: where the
// log gives pages the connection reads pages' image, which a carving of
// pages then shares.
InputDatabase openInput(quelt::sqlite::Database &pages, const std::string &path, std::string &error,
                        bool *malformed = nullptr, std::string *logFailure = nullptr);

// Opens a database read-write, creating it; null when it cannot.
Database openOutput(const std::string &path);

// Null when the statement cannot be prepared (a missing table or column).
Statement prepare(sqlite3 *db, const std::string &sql);

// The cell as text or bytes; "" for NULL.
std::string columnBytes(sqlite3_stmt *statement, int column);
// The same into out, reusing its buffer.
void readColumnBytes(sqlite3_stmt *statement, int column, std::string &out);

// Lower-cased column names of a table; empty when there is no such table.
std::set<std::string> columnsOf(sqlite3 *db, const std::string &table);

// "SELECT c1, c2, ... FROM table" naming each wanted column the table has
// and NULL in place of the others, so that one query serves every version
// of a table.
std::string selectColumns(sqlite3 *db, const std::string &table, const std::vector<std::string> &wanted);

// The position of each wanted column among the statement's result columns,
// matched case-insensitively, else the one column whose name differs from
// it in one byte (a damaged declaration that SQLite reads as it is); -1 for
// a column it lacks.
std::vector<int> columnPositions(sqlite3_stmt *statement, const std::vector<std::string> &wanted);

// "name" with inner double quotes doubled, for table names read from a file.
std::string quoted(const std::string &name);

} // namespace sw

#endif
