#ifndef LOOMFIX_BACKUP_READONLY_DATABASE_H
#define LOOMFIX_BACKUP_READONLY_DATABASE_H

#include <string>

#include "Incident.h"

namespace commom {
namespace details {

// Opens an SQLite database of a backup as immutable: nothing is ever written
// to the file or beside it (no journal, no write-ahead log, no lock file).
class readonly_database {
public:
    // The connection (an sqlite3*), or null with the incident set; close it
    // with SqliteAssistant::closeDatabase.
    static void *open(const std::string &path, quelt::common::Incident &incident);
};

} // namespace details
} // namespace commom

#endif
