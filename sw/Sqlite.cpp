#include "Sqlite.h"

#include "schema/SqliteDeclaration.h"

#include "carve/Database.h"
#include "common/Incident.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>

namespace sw {

namespace {

const char *const LOG_SUFFIX = "-wal";
const char *const JOURNAL_SUFFIX = "-journal";
// The header's write and read versions, 1 and 1 in the rollback-journal
// format.
const std::streamoff FORMAT_VERSIONS_AT = 18;
const char ROLLBACK_FORMAT = 1;

bool isRegularFile(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the file's header gives the rollback-journal format, in which a
// read-only connection that heeds the journal writes nothing beside the
// file: in the log's format it would make a log and its shared memory.
bool inRollbackFormat(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    char versions[2] = {};
    file.seekg(FORMAT_VERSIONS_AT);
    return file.read(versions, sizeof versions) && versions[0] == ROLLBACK_FORMAT && versions[1] == ROLLBACK_FORMAT;
}

// Whether the journal beside the file is hot: SQLite tells it only on a
// connection that heeds the journal, which an immutable one does not.
bool hasHotJournal(const std::string &path)
{
    if (!isRegularFile(path + JOURNAL_SUFFIX) || !inRollbackFormat(path))
        return false;
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const Database db(raw);
    return db && sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK &&
           sqlite3_extended_errcode(db.get()) == SQLITE_READONLY_ROLLBACK;
}

} // namespace

std::string logOf(const std::string &path)
{
    return path + LOG_SUFFIX;
}

InputDatabase openInput(const std::string &path, std::string &error, bool *malformed, std::string *logFailure)
{
    quelt::sqlite::Database pages;
    return openInput(pages, path, error, malformed, logFailure);
}

InputDatabase openInput(quelt::sqlite::Database &pages, const std::string &path, std::string &error, bool *malformed,
                        std::string *logFailure)
{
    if (!isRegularFile(path)) {
        error = "no such file";
        return InputDatabase();
    }
    if (hasHotJournal(path)) {
        error = "a write was under way when it was copied (hot journal)";
        return InputDatabase();
    }
    quelt::common::Incident incident;
    pages.open(path, logOf(path), incident);
    if (logFailure && !pages.getLogIncident().succeeded())
        *logFailure = pages.getLogIncident().getMessage();
    // Without frames of a log SQLite reads the file itself, one thread at a
    // time: it takes no lock of its own on each call. A file the page reader
    // refuses is SQLite's to judge.
    InputDatabase db = incident.succeeded() && pages.readsLog()
        ? pages.connect(incident)
        : InputDatabase::openReadOnlyUnsynchronised(path, incident);
    if (!db) {
        error = incident.getMessage();
        return InputDatabase();
    }
    // Opening is lazy: reading the schema tells whether this is a database.
    sqlite3_stmt *pageCount = nullptr;
    int rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db.get(), "PRAGMA page_count", -1, &pageCount, nullptr);
    const bool empty =
        rc == SQLITE_OK && sqlite3_step(pageCount) == SQLITE_ROW && sqlite3_column_int64(pageCount, 0) == 0;
    sqlite3_finalize(pageCount);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db.get());
        const int code = sqlite3_extended_errcode(db.get()) & 0xFF;
        if (malformed && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)) {
            *malformed = true;
            return db;
        }
        return InputDatabase();
    }
    if (empty) {
        error = "empty file";
        return InputDatabase();
    }
    return db;
}

Database openOutput(const std::string &path)
{
    sqlite3 *raw = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    Database db(raw);
    return opened == SQLITE_OK ? std::move(db) : Database();
}

Statement prepare(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement();
    }
    return Statement(statement);
}

std::string columnBytes(sqlite3_stmt *statement, int column)
{
    std::string bytes;
    readColumnBytes(statement, column, bytes);
    return bytes;
}

void readColumnBytes(sqlite3_stmt *statement, int column, std::string &out)
{
    const void *bytes = sqlite3_column_type(statement, column) == SQLITE_BLOB
        ? sqlite3_column_blob(statement, column)
        : static_cast<const void *>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    if (bytes)
        out.assign(static_cast<const char *>(bytes), static_cast<size_t>(size));
    else
        out.clear();
}

std::set<std::string> columnsOf(sqlite3 *db, const std::string &table)
{
    std::set<std::string> columns;
    Statement info = prepare(db, "PRAGMA table_info(" + quoted(table) + ")");
    if (!info)
        return columns;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        std::string name = columnBytes(info.get(), 1);
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        columns.insert(name);
    }
    return columns;
}

std::string selectColumns(sqlite3 *db, const std::string &table, const std::vector<std::string> &wanted)
{
    const std::set<std::string> columns = columnsOf(db, table);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < wanted.size(); ++i) {
        std::string lower = wanted[i];
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        sql += (i ? ", " : "") + (columns.count(lower) ? quoted(wanted[i]) : std::string("NULL"));
    }
    return sql + " FROM " + quoted(table);
}

std::vector<int> columnPositions(sqlite3_stmt *statement, const std::vector<std::string> &wanted)
{
    std::vector<std::string> names;
    std::vector<std::string> types;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        const char *name = sqlite3_column_name(statement, column);
        const char *type = sqlite3_column_decltype(statement, column);
        names.push_back(name ? name : "");
        types.push_back(type ? type : "");
    }
    std::vector<int> positions;
    for (size_t place : quelt::sqlite::schema::SqliteDeclaration::placesOf(names, wanted, types))
        positions.push_back(place == quelt::sqlite::schema::SqliteDeclaration::NOT_DECLARED ? -1
                                                                                           : static_cast<int>(place));
    return positions;
}

std::string quoted(const std::string &name)
{
    return quelt::sqlite::schema::SqliteDeclaration::quoted(name);
}

} // namespace sw
