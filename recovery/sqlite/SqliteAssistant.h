#ifndef QUELT_SQLITE_BASEAPI_SQLITEASSISTANT_H
#define QUELT_SQLITE_BASEAPI_SQLITEASSISTANT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Incident.h"
#include "sqlite/ResultSet.h"
#include "sqlite/StatementRow.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

// Static helpers over the SQLite C API. A connection is an sqlite3* and a
// statement an sqlite3_stmt*, both passed as opaque pointers; every failure
// is reported in the Incident.
class SqliteAssistant {
public:
    static const int32_t DUMP_DIRECTION_FROM_MEMORY_TO_FILE = 1;
    static const int32_t DUMP_DIRECTION_FROM_FILE_TO_MEMORY = 2;

    // Read-write, created when missing; an empty path gives a private
    // temporary database. Null on failure.
    static void *openDatabase(const std::string &path, common::Incident &incident);
    // As openDatabase, for a connection that its user never hands to two
    // threads at once: SQLite then takes no lock of its own on each call.
    static void *openDatabaseUnsynchronised(const std::string &path, common::Incident &incident);
    // Never writes into the file's folder: no journal, WAL or lock files.
    static void *openDatabaseReadOnly(const std::string &path, common::Incident &incident);
    // As openDatabaseReadOnly, for a connection that its user never hands
    // to two threads at once.
    static void *openDatabaseReadOnlyUnsynchronised(const std::string &path, common::Incident &incident);
    // A connection on an empty database in memory, to be given an image to
    // read: opened for reading and writing, as SQLite takes an image only
    // so, and writing nowhere but in memory.
    static void *openDatabaseReadOnlyInMemory(common::Incident &incident);
    static void closeDatabase(void *db);

    // Runs the first statement of sql into result; maxRows 0 keeps every row.
    static void query(void *db, unsigned int maxRows, const std::string &sql, ResultSet &result,
                      common::Incident &incident);
    // Runs the first statement of sql and hands takeRow each row in turn,
    // none held after its call: reads of any size in little memory. takeRow
    // returns false to stop early. Rows handed over before a failure stay
    // handed over.
    static void forEachRow(void *db, const std::string &sql,
                           const std::function<bool(const StatementRow &)> &takeRow, common::Incident &incident);
    // Runs every statement of sql.
    static void executeSql(void *db, const std::string &sql, common::Incident &incident);
    static std::vector<std::string> queryTextValuesFromSingleField(void *db, unsigned int maxRows,
                                                                   const std::string &sql, common::Incident &incident);

    static void decryptDatabase(void *db, const std::string &key, common::Incident &incident);
    static void encryptDatabase(void *db, const std::string &key, common::Incident &incident);
    static std::string getJournalModeOfSchema(void *db, const std::string &schema, common::Incident &incident);
    static void walCheckpoint(void *db, const std::string &schema, long long &busy, long long &log,
                              long long &checkpointed, common::Incident &incident);
    // Copies a whole database between the connection and the file at path.
    static void dump(void *db, const std::string &path, int direction, common::Incident &incident);

    // index comes from sqlite3_bind_parameter_index; fieldName only names
    // the parameter in messages.
    static void bindIntValueToField(const std::string &fieldName, void *stmt, int index, bool nullable, bool isNull,
                                    int value, common::Incident &incident);
    static void bindInt64ValueToField(const std::string &fieldName, void *stmt, int index, bool nullable,
                                      bool isNull, long long value, common::Incident &incident);
    static void bindTextValueToField(const std::string &fieldName, void *stmt, int index, bool nullable, bool isNull,
                                     const std::string &value, common::Incident &incident);
};

} // namespace baseapi
} // namespace sqlite
} // namespace quelt

#endif
