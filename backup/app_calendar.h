#ifndef LOOMFIX_BACKUP_APP_CALENDAR_H
#define LOOMFIX_BACKUP_APP_CALENDAR_H

#include <string>
#include <vector>

#include <QMetaType>
#include <QString>

#include "app.h"

// One calendar event.
struct CalendarDataItem {
    QString title;
    QString description;
    QString createTime;
    QString startTime;
    QString endTime;
    int checkState = 0;
};
Q_DECLARE_METATYPE(CalendarDataItem)

// One reminder.
struct RemindersDataItem {
    QString title;
    QString description;
    QString createTime;
    QString completeTime;
    bool done = false;
    int checkState = 0;
};
Q_DECLARE_METATYPE(RemindersDataItem)

namespace commom {
namespace details {

class backup_database;

// Reader of the calendar events and reminders (two steps).
class app_calendar : public app {
public:
    explicit app_calendar(std::string dir);
    ~app_calendar() override = default;
    void seek(std::string key) override;
    int step_count() override;

    std::string dir;
    // Guarded by data_lock: calendar_items, reminder_items.
    std::vector<CalendarDataItem> calendar_items;
    std::vector<RemindersDataItem> reminder_items;

private:
    void seek_calendar_impl(const backup_database &calendar);
    void seek_reminder_impl(const backup_database &calendar);
};

} // namespace details
} // namespace commom

#endif
