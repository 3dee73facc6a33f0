#include "Sqlite.h"

#include <sys/stat.h>

#include <cctype>

namespace sw {

Database openInput(const std::string &path, std::string &error, bool *malformed)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "no such file";
        return Database();
    }
    sqlite3 *raw = nullptr;
    // One thread at a time uses it: no mutex around each column read.
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Database db(raw);
    if (opened != SQLITE_OK) {
        error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened);
        return Database();
    }
    // Opening is lazy: reading the schema tells whether this is a database
    // and whether a journal left beside it is hot.
    sqlite3_stmt *pages = nullptr;
    int rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db.get(), "PRAGMA page_count", -1, &pages, nullptr);
    const bool empty = rc == SQLITE_OK && sqlite3_step(pages) == SQLITE_ROW && sqlite3_column_int64(pages, 0) == 0;
    sqlite3_finalize(pages);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(db.get());
        error = code == SQLITE_READONLY_ROLLBACK ? "a write was under way when it was copied (hot journal)"
                                                 : sqlite3_errmsg(db.get());
        if (malformed && ((code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB)) {
            *malformed = true;
            return db;
        }
        return Database();
    }
    if (empty) {
        error = "empty file";
        return Database();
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
    std::vector<int> positions(wanted.size(), -1);
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        const char *name = sqlite3_column_name(statement, column);
        for (size_t i = 0; name && i < wanted.size(); ++i)
            if (positions[i] < 0 && sqlite3_stricmp(name, wanted[i].c_str()) == 0)
                positions[i] = column;
    }
    return positions;
}

std::string quoted(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

} // namespace sw
