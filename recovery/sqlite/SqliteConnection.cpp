#include "sqlite/SqliteConnection.h"

#include <utility>

#include "sqlite/SqliteAssistant.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

SqliteConnection::SqliteConnection(void *db) : db_(static_cast<sqlite3 *>(db)) {}

SqliteConnection::~SqliteConnection()
{
    close();
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

SqliteConnection SqliteConnection::openReadOnly(const std::string &path, common::Incident &incident)
{
    return SqliteConnection(SqliteAssistant::openDatabaseReadOnly(path, incident));
}

SqliteConnection SqliteConnection::openReadWrite(const std::string &path, common::Incident &incident)
{
    return SqliteConnection(SqliteAssistant::openDatabase(path, incident));
}

void SqliteConnection::close()
{
    SqliteAssistant::closeDatabase(db_);
    db_ = nullptr;
}

} // namespace baseapi
} // namespace sqlite
} // namespace quelt
