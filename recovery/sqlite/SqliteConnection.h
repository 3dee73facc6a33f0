#ifndef QUELT_SQLITE_BASEAPI_SQLITECONNECTION_H
#define QUELT_SQLITE_BASEAPI_SQLITECONNECTION_H

#include <cstdint>
#include <memory>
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
    // As openReadOnly, for a connection that one thread at a time uses.
    static SqliteConnection openReadOnlyUnsynchronised(const std::string &path, common::Incident &incident);
    // Read-write, created when missing; an empty path gives a private
    // temporary database.
    static SqliteConnection openReadWrite(const std::string &path, common::Incident &incident);
    // Read-only, on the first `bytes` bytes of a database image in memory,
    // which the connection reads in place and holds until it is closed.
    // The image's header must give the rollback-journal file format (SQLite
    // keeps no log of an image in memory). name labels failures.
    static SqliteConnection openImage(std::shared_ptr<char> image, uint64_t bytes, const std::string &name,
                                      common::Incident &incident);

    sqlite3 *get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    void close();

private:
    explicit SqliteConnection(void *db);

    sqlite3 *db_ = nullptr;
    // The image a connection of openImage reads.
    std::shared_ptr<char> image_;
};

} // namespace baseapi
} // namespace sqlite
} // namespace quelt

#endif
