#include "app_calendar.h"

#include "ResultSet.h"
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
} // namespace

app_calendar::app_calendar(std::string dir) : dir(std::move(dir)) {}

void app_calendar::seek(std::string)
{
    const backup_database calendar(first_file_path(dir));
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
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = calendar.read({SQL_EVENTS}, EVENT_FAILURES, rows))
        return report(OP_CALENDAR, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        if (row[0]->isNull())
            continue;
        calendar_items.push_back({text_of(*row[0]), text_of(*row[1]), time_text_of(*row[2]), time_text_of(*row[3]),
                                  time_text_of(*row[4]), 0});
    }
    report_finished(OP_CALENDAR, 0);
}

void app_calendar::seek_reminder_impl(const backup_database &calendar)
{
    report_started(OP_REMINDER, 1);
    quelt::sqlite::baseapi::ResultSet rows;
    if (const auto failure = calendar.read({SQL_REMINDERS}, REMINDER_FAILURES, rows))
        return report(OP_REMINDER, TYPE_ERROR, *failure);
    for (unsigned int i = 0; i < rows.getRowsNum(); ++i) {
        const auto &row = rows.getRowRef(i);
        if (row[0]->isNull())
            continue;
        const bool done = !row[2]->isNull();
        reminder_items.push_back({text_of(*row[0]), text_of(*row[1]), time_text_of(*row[3]),
                                  done ? time_text_of(*row[2]) : QString(), done, 0});
    }
    report_finished(OP_REMINDER, 1);
}

} // namespace details
} // namespace commom
