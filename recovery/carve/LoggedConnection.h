#ifndef QUELT_SQLITE_LOGGEDCONNECTION_H
#define QUELT_SQLITE_LOGGEDCONNECTION_H

#include "common/Incident.h"
#include "sqlite/SqliteConnection.h"

#include <string>

namespace quelt {
namespace sqlite {

// Database::connect on a Database of its own, for a reader that needs no
// pages but says what is wrong with the log: logIncident receives the
// Database's getLogIncident (a success without a log).
baseapi::SqliteConnection connectWithLog(const std::string &path, const std::string &walPath,
                                         common::Incident &incident, common::Incident &logIncident);

} // namespace sqlite
} // namespace quelt

#endif
