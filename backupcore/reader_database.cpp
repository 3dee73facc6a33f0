#include "reader_database.h"

#include <cassert>

#include "carve/Database.h"
#include "sqlite/ColValue.h"
#include "common/Incident.h"
#include "sqlite/ResultSet.h"
#include "sqlite/SqliteAssistant.h"
#include "sqlite/SqliteConnection.h"
#include "app.h"
#include "despatch.h"

namespace commom {
namespace details {

using quelt::common::Incident;
using quelt::sqlite::Database;
using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;
using quelt::sqlite::baseapi::SqliteConnection;

backup_database::backup_database(const stored_database &file)
    : missing_(file.path.empty()), db_(std::make_unique<SqliteConnection>())
{
    if (missing_)
        return;
    Incident incident;
    Incident logIncident;
    *db_ = Database::connect(file.path, file.wal_path, incident, &logIncident);
    if (!logIncident.succeeded())
        log_failure_ = logIncident.toString(INCIDENT_SEPARATOR);
    if (!*db_)
        open_failure_ = incident.toString(INCIDENT_SEPARATOR);
}

void *backup_database::handle() const
{
    return db_->get();
}

backup_database::~backup_database() = default;

std::optional<std::string> backup_database::read(const std::vector<std::string> &queries,
                                                  const database_failure_texts &texts, ResultSet &rows) const
{
    if (missing_)
        return texts.missing;
    if (!*db_)
        return texts.open_fail;
    Incident incident;
    for (const std::string &sql : queries) {
        incident.reset();
        rows.clear();
        SqliteAssistant::query(db_->get(), MAX_ROWS, sql, rows, incident);
        if (incident.succeeded())
            break;
    }
    if (incident.succeeded())
        return std::nullopt;
    return texts.query_fail.empty() ? incident.toString(INCIDENT_SEPARATOR) : texts.query_fail;
}

std::vector<std::string> backup_database::columns(const std::string &table) const
{
    std::vector<std::string> names;
    if (!*db_)
        return names;
    ResultSet rows;
    Incident incident;
    SqliteAssistant::query(db_->get(), MAX_ROWS, "PRAGMA table_info('" + table + "')", rows, incident);
    if (!incident.succeeded())
        return names;
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        if (const auto name = rows.getValue(i, "name"))
            names.push_back(name->getTextValue());
    }
    return names;
}

bool backup_database::holds_table(const std::string &pattern) const
{
    assert(pattern.find('\'') == std::string::npos);
    if (!*db_)
        return false;
    const unsigned int ONE_ROW = 1;
    ResultSet rows;
    Incident incident;
    SqliteAssistant::query(db_->get(), ONE_ROW,
                           "SELECT name FROM sqlite_master WHERE type='table' AND name GLOB '" + pattern + "'", rows,
                           incident);
    return incident.succeeded() && rows.getRowsNum() > 0;
}

bool database_holds_table(const stored_database &file, const std::string &pattern)
{
    return !file.path.empty() && backup_database(file).holds_table(pattern);
}

QString text_of(const ColValue &cell)
{
    return cell.isText() ? QString::fromStdString(cell.getTextValue()) : QString();
}

QString time_text_of(const ColValue &cell, bool floating)
{
    if (cell.isReal())
        return app::apple_time_text(cell.getRealValue(), floating);
    if (cell.isInteger())
        return app::apple_time_text(static_cast<double>(cell.getIntegerValue()), floating);
    return QString();
}

} // namespace details
} // namespace commom
