#include "readonly_database.h"

#include <cstdio>

#include <sqlite3.h>

namespace commom {
namespace details {

namespace {

// A file: URI of the path; every byte outside the unreserved set is escaped,
// so that "?", "#" and "%" in a folder name stay part of the path.
std::string immutable_uri(const std::string &path)
{
    std::string uri = "file:";
    for (unsigned char c : path) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", unsigned(c));
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

} // namespace

void *readonly_database::open(const std::string &path, quelt::common::Incident &incident)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(immutable_uri(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
        incident.reset();
        return db;
    }
    incident.set(quelt::common::Incident::FAIL_GENERAL,
                 "Open database[" + path + "]: " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)),
                 "src/readonly_database", "open", __LINE__);
    sqlite3_close(db);
    return nullptr;
}

} // namespace details
} // namespace commom
