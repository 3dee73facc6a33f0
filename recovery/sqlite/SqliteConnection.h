#ifndef QUELT_SQLITE_BASEAPI_SQLITECONNECTION_H
#define QUELT_SQLITE_BASEAPI_SQLITECONNECTION_H

#include <string>

#include "common/Incident.h"

struct sqlite3;

namespace quelt {
namespace sqlite {
namespace baseapi {

// The owner of one open SQLite connection: closes it when destroyed or
// closed; moves, never copies. Empty when nothing is open or the open
// failed. The open modes are those of SqliteAssistant.
class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Read-only and immutable: nothing is ever written beside the file.
    static SqliteConnection openReadOnly(const std::string &path, common::Incident &incident);
    // Read-write, created when missing; an empty path gives a private
    // temporary database.
    static SqliteConnection openReadWrite(const std::string &path, common::Incident &incident);

    sqlite3 *get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    void close();

private:
    explicit SqliteConnection(void *db);

    sqlite3 *db_ = nullptr;
};

} // namespace baseapi
} // namespace sqlite
} // namespace quelt

#endif
