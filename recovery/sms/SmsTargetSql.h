#ifndef QUELT_SQLITE_ISMS_SMSTARGETSQL_H
#define QUELT_SQLITE_ISMS_SMSTARGETSQL_H

#include "common/Incident.h"
#include "sqlite/SqliteAssistant.h"

#include <cstddef>

namespace quelt {
namespace sqlite {
namespace isms {

// The source every part of SmsTargetDbDao names in the failures it reports.
const char *const TARGET_DB_SOURCE = "src/SmsTargetDbDao";

// Runs fixed statements on the SMS result database in their order, up to
// the first failure.
template <size_t Count>
void executeAll(void *db, const char *const (&statements)[Count], common::Incident &incident)
{
    for (const char *statement : statements) {
        baseapi::SqliteAssistant::executeSql(db, statement, incident);
        if (!incident.succeeded())
            return;
    }
}

// Runs insertions in one transaction; rows inserted before a failure stay
// committed.
template <class Insertions>
void inTransaction(void *db, Insertions insertions)
{
    common::Incident ignored;
    baseapi::SqliteAssistant::executeSql(db, "BEGIN TRANSACTION;", ignored);
    insertions();
    baseapi::SqliteAssistant::executeSql(db, "END TRANSACTION;", ignored);
}

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
