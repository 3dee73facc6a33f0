#include "sqlite/SqliteConnection.h"

#include <utility>

#include <sqlite3.h>

#include "sqlite/SqliteAssistant.h"

namespace quelt {
namespace sqlite {
namespace baseapi {

SqliteConnection::SqliteConnection(void *db) : db_(static_cast<sqlite3 *>(db)) {}

SqliteConnection::~SqliteConnection()
{
    close();
}

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), image_(std::move(other.image_))
{
}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        image_ = std::move(other.image_);
    }
    return *this;
}

SqliteConnection SqliteConnection::openReadOnly(const std::string &path, common::Incident &incident)
{
    return SqliteConnection(SqliteAssistant::openDatabaseReadOnly(path, incident));
}

SqliteConnection SqliteConnection::openReadOnlyUnsynchronised(const std::string &path, common::Incident &incident)
{
    return SqliteConnection(SqliteAssistant::openDatabaseReadOnlyUnsynchronised(path, incident));
}

SqliteConnection SqliteConnection::openReadWrite(const std::string &path, common::Incident &incident)
{
    return SqliteConnection(SqliteAssistant::openDatabase(path, incident));
}

SqliteConnection SqliteConnection::openImage(std::shared_ptr<char> image, uint64_t bytes, const std::string &name,
                                             common::Incident &incident)
{
    SqliteConnection connection(SqliteAssistant::openDatabaseReadOnlyInMemory(incident));
    if (!connection)
        return connection;
    // Read in place: SQLite neither copies nor frees the image.
    const int rc = sqlite3_deserialize(connection.db_, "main", reinterpret_cast<unsigned char *>(image.get()),
                                       static_cast<sqlite3_int64>(bytes), static_cast<sqlite3_int64>(bytes),
                                       SQLITE_DESERIALIZE_READONLY);
    if (rc != SQLITE_OK) {
        incident.set(common::Incident::FAIL_GENERAL,
                     "Open database[" + name + "]: " + sqlite3_errstr(rc), "src/SqliteAssistant", "openImage", __LINE__);
        return SqliteConnection();
    }
    connection.image_ = std::move(image);
    return connection;
}

void SqliteConnection::close()
{
    SqliteAssistant::closeDatabase(db_);
    db_ = nullptr;
    image_.reset();
}

} // namespace baseapi
} // namespace sqlite
} // namespace quelt
