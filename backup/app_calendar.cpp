#include "app_calendar.h"

#include <algorithm>

#include "sqlite/ResultSet.h"
#include "despatch.h"
#include "reader_database.h"

namespace commom {
namespace details {

namespace {
const char *const SQL_EVENTS =
    "SELECT CalendarItem.summary, CalendarItem.description, CalendarItem.last_modified, CalendarItem.start_date, "
    "CalendarItem.end_date FROM CalendarItem WHERE CalendarItem.start_date IS NOT NULL AND CalendarItem.end_date IS "
    "NOT NULL";
const char *const SQL_REMINDERS =
    "SELECT CalendarItem.summary, CalendarItem.description, CalendarItem.completion_date, "
    "CalendarItem.creation_date FROM CalendarItem WHERE CalendarItem.creation_date IS NOT NULL";
const char *const MISSING = "Calendar.sqlitedb not exsit";
const char *const OPEN_FAIL = "Calendar.sqlitedb open fail";
// The reminders step reports the query's own failure.
const database_failure_texts EVENT_FAILURES{MISSING, OPEN_FAIL, "query sql error"};
const database_failure_texts REMINDER_FAILURES{MISSING, OPEN_FAIL, ""};

const char *const CALENDAR_TABLE = "CalendarItem";
// Events and reminders share the table; where it says which an item is, an
// event that also has a creation date is no reminder. A row whose type is not
// stored is an event, as on phones that keep no type at all.
const char *const ENTITY_TYPE_COLUMN = "entity_type";
const int ENTITY_TYPE_REMINDER = 3;
// An all-day event's times float: start_tz says so.
const char *const START_ZONE_COLUMN = "start_tz";
const char *const FLOATING_ZONE = "_float";
const unsigned int START_ZONE_CELL = 5;

bool has_column(const std::vector<std::string> &columns, const char *name)
{
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

std::string qualified(const char *column)
{
    return std::string(CALENDAR_TABLE) + "." + column;
}

// Keeps the rows that are reminders (or, with reminders false, the others)
// where the table tells them apart.
std::string of_entity_type(const std::vector<std::string> &columns, bool reminders)
{
    if (!has_column(columns, ENTITY_TYPE_COLUMN))
        return "";
    const std::string type = qualified(ENTITY_TYPE_COLUMN);
    const std::string reminder = std::to_string(ENTITY_TYPE_REMINDER);
    return reminders ? " AND " + type + " = " + reminder : " AND (" + type + " IS NULL OR " + type + " <> " + reminder + ")";
}

// With the zone of its start as the last column.
std::string events_query(const std::vector<std::string> &columns)
{
    std::string sql = SQL_EVENTS;
    if (has_column(columns, START_ZONE_COLUMN))
        sql.insert(sql.find(" FROM "), ", " + qualified(START_ZONE_COLUMN));
    return sql + of_entity_type(columns, false);
}

std::string reminders_query(const std::vector<std::string> &columns)
{
    return SQL_REMINDERS + of_entity_type(columns, true);
}

bool is_floating(const quelt::sqlite::baseapi::ResultSet::Row &row)
{
    return row.size() > START_ZONE_CELL && text_of(*row[START_ZONE_CELL]) == FLOATING_ZONE;
}
} // namespace

app_calendar::app_calendar(std::string dir) : dir(std::move(dir)) {}

void app_calendar::seek(std::string)
{
    const backup_database calendar(first_database(dir));
    seek_calendar_impl(calendar);
    seek_reminder_impl(calendar);
}

int app_calendar::step_count()
{
    const int STEP_COUNT = 2; // the events, then the reminders
    return STEP_COUNT;
}

void app_calendar::seek_calendar_impl(const backup_database &calendar)
{
    report_started(OP_CALENDAR, 0);
    if (const auto &told = calendar.log_failure())
        report(OP_CALENDAR, TYPE_MESSAGE, *told);
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = calendar.read({events_query(calendar.columns(CALENDAR_TABLE))}, EVENT_FAILURES, rows))
        return report(OP_CALENDAR, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        if (row[0]->isNull())
            continue;
        const bool floating = is_floating(row);
        const std::lock_guard<std::mutex> guard(data_lock);
        calendar_items.push_back({text_of(*row[0]), text_of(*row[1]), time_text_of(*row[2]),
                                  time_text_of(*row[3], floating), time_text_of(*row[4], floating), 0});
    }
    report_finished(OP_CALENDAR, 0);
}

void app_calendar::seek_reminder_impl(const backup_database &calendar)
{
    report_started(OP_REMINDER, 1);
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure =
            calendar.read({reminders_query(calendar.columns(CALENDAR_TABLE))}, REMINDER_FAILURES, rows))
        return report(OP_REMINDER, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        if (row[0]->isNull())
            continue;
        const bool done = !row[2]->isNull();
        const std::lock_guard<std::mutex> guard(data_lock);
        reminder_items.push_back({text_of(*row[0]), text_of(*row[1]), time_text_of(*row[3]),
                                  done ? time_text_of(*row[2]) : QString(), done, 0});
    }
    report_finished(OP_REMINDER, 1);
}

} // namespace details
} // namespace commom
