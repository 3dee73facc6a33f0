#include "app_safari.h"

#include "sqlite/ResultSet.h"
#include "despatch.h"
#include "reader_database.h"

namespace commom {
namespace details {

namespace {
const char *const SQL_VISITS =
    "SELECT history_items.url, history_visits.visit_time, history_visits.title FROM history_items INNER JOIN "
    "history_visits ON history_visits.history_item = history_items.id ORDER BY history_visits.visit_time ASC";
// "exsit" is the text the user interface and its logs know; it stays.
const database_failure_texts FAILURES{"History.db not exsit", "History.db open fail", "query sql error"};
} // namespace

app_safari::app_safari(std::string dir) : dir(std::move(dir)) {}

void app_safari::seek(std::string)
{
    report_started(OP_SAFARI, 0);
    const backup_database history(first_database(dir));
    if (const auto &told = history.log_failure())
        report(OP_SAFARI, TYPE_MESSAGE, *told);
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = history.read({SQL_VISITS}, FAILURES, rows))
        return report(OP_SAFARI, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        const QString title = text_of(*row[2]);
        if (title.isEmpty())
            continue;
        const std::lock_guard<std::mutex> guard(data_lock);
        safari_items.push_back({title, text_of(*row[0]), time_text_of(*row[1]), 0});
    }
    report_finished(OP_SAFARI, 0);
}

} // namespace details
} // namespace commom
