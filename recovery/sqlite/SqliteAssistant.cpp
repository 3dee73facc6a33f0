#include "sqlite/SqliteAssistant.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <sqlite3.h>
#include <sys/stat.h>

#include "common/StringFacility.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

using common::Incident;

namespace {
const char *const SOURCE = "src/SqliteAssistant";
// SQLite's lengths and counts that stand for "all of it": a text up to its
// terminating zero, every page of a backup step.
const int WHOLE_TEXT = -1;
const int ALL_PAGES = -1;

sqlite3 *connection(void *db)
{
    return static_cast<sqlite3 *>(db);
}

void fail(Incident &incident, const std::string &message, const char *functionName, uint32_t line)
{
    incident.set(Incident::FAIL_GENERAL, message, SOURCE, functionName, line);
}

// SQLite's URI for a read-only open that never touches the file's folder:
// immutable means no lock, journal, WAL or shared-memory files. '%', '?'
// and '#' are escaped so that they stay part of the path.
std::string immutableUri(const std::string &path)
{
    std::string uri = (!path.empty() && path[0] == '/') ? "file://" : "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?mode=ro&immutable=1";
}

// Opens a connection; on failure reports prefix + path label + SQLite's
// text, releases the half-opened connection and gives null.
void *open(const std::string &name, int flags, const std::string &failureText, const char *functionName,
           Incident &incident)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(name.empty() ? nullptr : name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        fail(incident, failureText + sqlite3_errmsg(db), functionName, __LINE__);
        sqlite3_close(db);
        return nullptr;
    }
    incident.reset();
    return db;
}

// Compiles the first statement of sql. An empty text or a comment alone
// compiles to no statement, which is not a failure.
bool prepare(void *db, const std::string &sql, sqlite3_stmt *&stmt, const char *functionName, Incident &incident)
{
    stmt = nullptr;
    if (sqlite3_prepare_v2(connection(db), sql.c_str(), WHOLE_TEXT, &stmt, nullptr) == SQLITE_OK)
        return true;
    fail(incident, "Prepare statement[" + sql + "]: " + sqlite3_errmsg(connection(db)), functionName, __LINE__);
    return false;
}

// Steps stmt until it is done or maxRows rows (0: no limit) were taken, then
// finalises it. takeRow may refuse a row by setting the incident and
// returning false. Rows taken before a failure stay taken.
template <typename TakeRow>
void stepRows(sqlite3_stmt *stmt, unsigned int maxRows, const char *functionName, Incident &incident, TakeRow takeRow)
{
    for (unsigned int rows = 0;; ++rows) {
        if (maxRows != 0 && rows >= maxRows) {
            incident.reset();
            break;
        }
        int code = sqlite3_step(stmt);
        if (code == SQLITE_DONE) {
            incident.reset();
            break;
        }
        if (code != SQLITE_ROW) {
            fail(incident, "Step return code[" + std::to_string(code) + "]!", functionName, __LINE__);
            break;
        }
        if (!takeRow(stmt))
            break;
    }
    sqlite3_finalize(stmt);
}

std::string columnText(sqlite3_stmt *stmt, int column)
{
    const unsigned char *text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char *>(text) : "";
}

// A cell of the current row; null for a type code SQLite does not give.
std::shared_ptr<ColValue> makeCell(sqlite3_stmt *stmt, int column, int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return std::make_shared<ColValue>(static_cast<long long>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return std::make_shared<ColValue>(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return std::make_shared<ColValue>(columnText(stmt, column));
    case SQLITE_BLOB: {
        const void *bytes = sqlite3_column_blob(stmt, column);
        int size = sqlite3_column_bytes(stmt, column);
        std::shared_ptr<char> copy(new char[size], std::default_delete<char[]>());
        if (size > 0)
            std::memcpy(copy.get(), bytes, size);
        return std::make_shared<ColValue>(copy, static_cast<unsigned int>(size));
    }
    case SQLITE_NULL:
        return std::make_shared<ColValue>();
    }
    return nullptr;
}

// The key goes into the statement as a quoted literal and never into a
// message, since failures end up in the log.
void runKeyPragma(void *db, const char *pragma, const std::string &key, Incident &incident)
{
    std::string literal = key;
    common::StringFacility::findAndReplace(literal, "'", "''");
    const std::string prefix = std::string("PRAGMA ") + pragma + "='";
    ResultSet result;
    SqliteAssistant::query(db, 0, prefix + literal + "';", result, incident);
    if (!incident.succeeded()) {
        std::string message = incident.getMessage();
        common::StringFacility::findAndReplace(message, prefix + literal + "';", prefix + "******';");
        incident.setMessage(message);
    }
}

// A cell of the one row a pragma gives; a missing row reads as NULL.
std::shared_ptr<ColValue> pragmaCell(const ResultSet &result, const std::string &name)
{
    return result.getRowsNum() ? result.getValue(0, name) : std::make_shared<ColValue>();
}

template <typename Bind>
void bindValue(const std::string &fieldName, void *stmt, int index, bool nullable, bool isNull,
               const char *functionName, Incident &incident, Bind bind)
{
    if (isNull && !nullable) {
        fail(incident, "Bind[" + fieldName + "] ERROR: NOT NULL!", functionName, __LINE__);
        return;
    }
    auto statement = static_cast<sqlite3_stmt *>(stmt);
    int code = isNull ? sqlite3_bind_null(statement, index) : bind(statement);
    if (code != SQLITE_OK) {
        fail(incident, "Bind[" + fieldName + "] ERROR: " + sqlite3_errstr(code) + "!", functionName, __LINE__);
        return;
    }
    incident.reset();
}

// Read-only and immutable, with the further open flags.
void *openImmutable(const std::string &path, int flags, const char *functionName, Incident &incident)
{
    // Opening a FIFO would wait for a writer forever, a device could be
    // endless: only a regular file (or a link to one) is a database.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        fail(incident, "Open database[" + path + "]: not a regular file", functionName, __LINE__);
        return nullptr;
    }
    return open(immutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | flags, "Open database[" + path + "]: ",
                functionName, incident);
}

} // namespace

void *SqliteAssistant::openDatabase(const std::string &path, Incident &incident)
{
    return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                "Open database" + (path.empty() ? std::string("[in Memory]: ") : "[" + path + "]: "), "openDatabase",
                incident);
}

void *SqliteAssistant::openDatabaseUnsynchronised(const std::string &path, Incident &incident)
{
    return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                "Open database" + (path.empty() ? std::string("[in Memory]: ") : "[" + path + "]: "),
                "openDatabaseUnsynchronised", incident);
}

void *SqliteAssistant::openDatabaseReadOnly(const std::string &path, Incident &incident)
{
    return openImmutable(path, 0, "openDatabaseReadOnly", incident);
}

void *SqliteAssistant::openDatabaseReadOnlyUnsynchronised(const std::string &path, Incident &incident)
{
    return openImmutable(path, SQLITE_OPEN_NOMUTEX, "openDatabaseReadOnlyUnsynchronised", incident);
}

void *SqliteAssistant::openDatabaseReadOnlyInMemory(Incident &incident)
{
    return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, "Open database[in Memory]: ",
                "openDatabaseReadOnlyInMemory", incident);
}

void SqliteAssistant::closeDatabase(void *db)
{
    if (db)
        sqlite3_close_v2(connection(db));
}

void SqliteAssistant::query(void *db, unsigned int maxRows, const std::string &sql, ResultSet &result,
                            Incident &incident)
{
    sqlite3_stmt *stmt = nullptr;
    if (!prepare(db, sql, stmt, "query", incident))
        return;
    result.clear();
    const int columns = sqlite3_column_count(stmt);
    for (int i = 0; i < columns; ++i) {
        const char *name = sqlite3_column_name(stmt, i);
        result.appendColumn(name ? name : "");
    }
    stepRows(stmt, maxRows, "query", incident, [&](sqlite3_stmt *row) {
        ResultSet::Row cells;
        cells.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            int type = sqlite3_column_type(row, i);
            std::shared_ptr<ColValue> cell = makeCell(row, i, type);
            if (!cell) {
                fail(incident, "Unknown colType[" + std::to_string(type) + "]!", "query", __LINE__);
                return false;
            }
            cells.push_back(std::move(cell));
        }
        result.appendRow(std::move(cells));
        return true;
    });
}

void SqliteAssistant::forEachRow(void *db, const std::string &sql,
                                 const std::function<bool(const StatementRow &)> &takeRow, Incident &incident)
{
    sqlite3_stmt *stmt = nullptr;
    if (!prepare(db, sql, stmt, "forEachRow", incident))
        return;
    const StatementRow row(stmt);
    stepRows(stmt, 0, "forEachRow", incident, [&](sqlite3_stmt *) {
        if (takeRow(row))
            return true;
        incident.reset();
        return false;
    });
}

void SqliteAssistant::executeSql(void *db, const std::string &sql, Incident &incident)
{
    char *error = nullptr;
    if (sqlite3_exec(connection(db), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(incident, std::string(error ? error : "") + "[" + sql + "]", "executeSql", __LINE__);
    else
        incident.reset();
    sqlite3_free(error);
}

std::vector<std::string> SqliteAssistant::queryTextValuesFromSingleField(void *db, unsigned int maxRows,
                                                                         const std::string &sql, Incident &incident)
{
    std::vector<std::string> values;
    sqlite3_stmt *stmt = nullptr;
    if (!prepare(db, sql, stmt, "queryTextValuesFromSingleField", incident))
        return values;
    const int columns = sqlite3_column_count(stmt);
    if (columns != 1) {
        sqlite3_finalize(stmt);
        fail(incident, "Query columns[" + std::to_string(columns) + "] more than 1!", "queryTextValuesFromSingleField",
             __LINE__);
        return values;
    }
    stepRows(stmt, maxRows, "queryTextValuesFromSingleField", incident, [&values](sqlite3_stmt *row) {
        values.push_back(columnText(row, 0));
        return true;
    });
    if (!incident.succeeded())
        values.clear();
    return values;
}

void SqliteAssistant::decryptDatabase(void *db, const std::string &key, Incident &incident)
{
    runKeyPragma(db, "key", key, incident);
}

void SqliteAssistant::encryptDatabase(void *db, const std::string &key, Incident &incident)
{
    runKeyPragma(db, "rekey", key, incident);
}

std::string SqliteAssistant::getJournalModeOfSchema(void *db, const std::string &schema, Incident &incident)
{
    ResultSet result;
    query(db, 1, "PRAGMA " + schema + ".journal_mode;", result, incident);
    if (!incident.succeeded())
        return "";
    std::shared_ptr<ColValue> mode = pragmaCell(result, "journal_mode");
    if (mode->isNull()) {
        fail(incident, "Field[journal_mode] is NULL!", "getJournalModeOfSchema", __LINE__);
        return "";
    }
    if (!mode->isText()) {
        fail(incident, "Field[journal_mode] not TEXT type!", "getJournalModeOfSchema", __LINE__);
        return "";
    }
    incident.reset();
    return mode->getTextValue();
}

void SqliteAssistant::walCheckpoint(void *db, const std::string &schema, long long &busy, long long &log,
                                    long long &checkpointed, Incident &incident)
{
    ResultSet result;
    query(db, 1, "PRAGMA " + schema + ".wal_checkpoint;", result, incident);
    if (!incident.succeeded())
        return;
    const std::pair<const char *, long long *> counters[] = {{"busy", &busy}, {"log", &log},
                                                            {"checkpointed", &checkpointed}};
    for (const auto &counter : counters) {
        std::shared_ptr<ColValue> cell = pragmaCell(result, counter.first);
        const std::string field = std::string("Field[") + counter.first + "]";
        if (cell->isNull()) {
            fail(incident, field + " is NULL!", "walCheckpoint", __LINE__);
            return;
        }
        if (!cell->isInteger()) {
            fail(incident, field + " not INTEGER type!", "walCheckpoint", __LINE__);
            return;
        }
        *counter.second = cell->getIntegerValue();
    }
    incident.reset();
}

void SqliteAssistant::dump(void *db, const std::string &path, int direction, Incident &incident)
{
    if (direction != DUMP_DIRECTION_FROM_FILE_TO_MEMORY && direction != DUMP_DIRECTION_FROM_MEMORY_TO_FILE) {
        fail(incident, "Unknown dump direction[" + std::to_string(direction) + "]", "dump", __LINE__);
        return;
    }
    sqlite3 *file = connection(openDatabase(path, incident));
    if (!file)
        return;
    const bool toMemory = direction == DUMP_DIRECTION_FROM_FILE_TO_MEMORY;
    sqlite3 *source = toMemory ? file : connection(db);
    sqlite3 *destination = toMemory ? connection(db) : file;
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) {
        fail(incident, sqlite3_errmsg(destination), "dump", __LINE__);
    } else {
        // A busy or locked step is not recorded by finish: both must be tested.
        int stepped = sqlite3_backup_step(backup, ALL_PAGES);
        int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK)
            fail(incident, sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished), "dump", __LINE__);
        else
            incident.reset();
    }
    closeDatabase(file);
}

void SqliteAssistant::bindIntValueToField(const std::string &fieldName, void *stmt, int index, bool nullable,
                                          bool isNull, int value, Incident &incident)
{
    bindValue(fieldName, stmt, index, nullable, isNull, "bindIntValueToField", incident,
              [&](sqlite3_stmt *statement) { return sqlite3_bind_int(statement, index, value); });
}

void SqliteAssistant::bindInt64ValueToField(const std::string &fieldName, void *stmt, int index, bool nullable,
                                            bool isNull, long long value, Incident &incident)
{
    bindValue(fieldName, stmt, index, nullable, isNull, "bindInt64ValueToField", incident,
              [&](sqlite3_stmt *statement) { return sqlite3_bind_int64(statement, index, value); });
}

void SqliteAssistant::bindTextValueToField(const std::string &fieldName, void *stmt, int index, bool nullable,
                                           bool isNull, const std::string &value, Incident &incident)
{
    bindValue(fieldName, stmt, index, nullable, isNull, "bindTextValueToField", incident,
              [&](sqlite3_stmt *statement) {
                  return sqlite3_bind_text(statement, index, value.c_str(), WHOLE_TEXT, SQLITE_TRANSIENT);
              });
}

} // namespace baseapi
} // namespace sqlite
} // namespace quelt
