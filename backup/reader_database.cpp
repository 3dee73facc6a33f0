#include "reader_database.h"

#include "Incident.h"
#include "SqliteAssistant.h"
#include "app.h"

namespace commom {
namespace details {

using quelt::common::Incident;
using quelt::sqlite::baseapi::ColValue;
using quelt::sqlite::baseapi::ResultSet;
using quelt::sqlite::baseapi::SqliteAssistant;

namespace {
const unsigned int MAX_ROWS = 1000000;
}

std::optional<std::string> read_backup_database(const std::string &path, const std::vector<std::string> &queries,
                                                const database_failure_texts &texts, ResultSet &rows)
{
    if (path.empty())
        return texts.missing;
    Incident incident;
    void *db = SqliteAssistant::openDatabaseReadOnly(path, incident);
    if (!db)
        return texts.open_fail;
    for (const std::string &sql : queries) {
        incident.reset();
        rows.clear();
        SqliteAssistant::query(db, MAX_ROWS, sql, rows, incident);
        if (incident.succeeded())
            break;
    }
    SqliteAssistant::closeDatabase(db);
    if (incident.succeeded())
        return std::nullopt;
    return texts.query_fail.empty() ? incident.toString("; ") : texts.query_fail;
}

QString text_of(const ColValue &cell)
{
    return cell.isText() ? QString::fromStdString(cell.getTextValue()) : QString();
}

QString time_text_of(const ColValue &cell)
{
    if (cell.isReal())
        return app::apple_time_text(cell.getRealValue());
    if (cell.isInteger())
        return app::apple_time_text(static_cast<double>(cell.getIntegerValue()));
    return QString();
}

} // namespace details
} // namespace commom
