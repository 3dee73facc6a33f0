#include "carve/LoggedConnection.h"

#include "carve/Database.h"

namespace quelt {
namespace sqlite {

baseapi::SqliteConnection connectWithLog(const std::string &path, const std::string &walPath,
                                         common::Incident &incident, common::Incident &logIncident)
{
    logIncident.reset();
    if (walPath.empty())
        return baseapi::SqliteConnection::openReadOnly(path, incident);
    Database database;
    database.open(path, walPath, incident);
    logIncident = database.getLogIncident();
    // A file this reader refuses is SQLite's to judge.
    if (!incident.succeeded() || !database.readsLog())
        return baseapi::SqliteConnection::openReadOnly(path, incident);
    return database.connect(incident);
}

} // namespace sqlite
} // namespace quelt
