#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "app_calendar.h"
#include "despatch.h"

namespace {

using commom::details::app_calendar;
using testsupport::BackupBuilder;
using testsupport::Report;
using Storage = BackupBuilder::Storage;
using namespace commom::details;

const char *const HOME = "HomeDomain";
const char *const CALENDAR = "Library/Calendar/Calendar.sqlitedb";

// The reports of both steps, each failing with its text when it is not empty.
std::vector<Report> calendarReports(const std::string &eventFailure = "", const std::string &reminderFailure = "")
{
    return testsupport::readerReports({{OP_CALENDAR, eventFailure}, {OP_REMINDER, reminderFailure}});
}

// Events have a start and an end date, reminders a creation date; the
// meeting has all three.
const char *const ITEMS =
    "INSERT INTO CalendarItem (summary, description, start_date, end_date, creation_date, last_modified,"
    " completion_date) VALUES"
    " ('Dentist', 'Bring the card', 600000000, 600003600, NULL, 599990000.5, NULL),"
    " (NULL, 'untitled', 600000000, 600003600, 599000000, 599000000, NULL),"
    " ('Trip', NULL, 600100000, 600200000, NULL, NULL, NULL),"
    " ('Meeting', 'Room 4', 600300000, 600303600, 600000000, 600000000, NULL),"
    " ('Buy milk', '2 litres', NULL, NULL, 600000100, 600000100, 600007300),"
    " ('Call mum', NULL, NULL, NULL, 600000200, 600000200, NULL);";

struct Event {
    std::string title, description, createTime, startTime, endTime;
};
struct Reminder {
    std::string title, description, createTime, completeTime;
    bool done;
};

using CalendarReader = RecordingTest;

TEST_F(CalendarReader, ListsEventsAndRemindersInLocalTime)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, CALENDAR, testsupport::databaseBytes(std::string(testsupport::CALENDAR_DB_SCHEMA) + ITEMS),
                 Storage::TwoLevel);
    const auto before = testsupport::folderSnapshot(builder.folder());

    struct Zone {
        const char *name;
        std::vector<Event> events;
        std::vector<Reminder> reminders;
    };
    const Zone zones[] = {
        {"UTC0",
         {{"Dentist", "Bring the card", "2020-01-06 07:53:20", "2020-01-06 10:40:00", "2020-01-06 11:40:00"},
          {"Trip", "", "", "2020-01-07 14:26:40", "2020-01-08 18:13:20"},
          {"Meeting", "Room 4", "2020-01-06 10:40:00", "2020-01-09 22:00:00", "2020-01-09 23:00:00"}},
         {{"Meeting", "Room 4", "2020-01-06 10:40:00", "", false},
          {"Buy milk", "2 litres", "2020-01-06 10:41:40", "2020-01-06 12:41:40", true},
          {"Call mum", "", "2020-01-06 10:43:20", "", false}}},
        {"Asia/Shanghai",
         {{"Dentist", "Bring the card", "2020-01-06 15:53:20", "2020-01-06 18:40:00", "2020-01-06 19:40:00"},
          {"Trip", "", "", "2020-01-07 22:26:40", "2020-01-09 02:13:20"},
          {"Meeting", "Room 4", "2020-01-06 18:40:00", "2020-01-10 06:00:00", "2020-01-10 07:00:00"}},
         {{"Meeting", "Room 4", "2020-01-06 18:40:00", "", false},
          {"Buy milk", "2 litres", "2020-01-06 18:41:40", "2020-01-06 20:41:40", true},
          {"Call mum", "", "2020-01-06 18:43:20", "", false}}},
    };
    for (const Zone &zone : zones) {
        testsupport::ScopedTimeZone timeZone(zone.name);
        auto reader = testsupport::readerOf<app_calendar>(builder);
        reader.seek("");
        ASSERT_EQ(zone.events.size(), reader.calendar_items.size()) << zone.name;
        for (size_t i = 0; i < zone.events.size(); ++i) {
            const Event &want = zone.events[i];
            const CalendarDataItem &item = reader.calendar_items[i];
            EXPECT_EQ(want.title, item.title.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.description, item.description.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.createTime, item.createTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.startTime, item.startTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.endTime, item.endTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(0, item.checkState);
        }
        ASSERT_EQ(zone.reminders.size(), reader.reminder_items.size()) << zone.name;
        for (size_t i = 0; i < zone.reminders.size(); ++i) {
            const Reminder &want = zone.reminders[i];
            const RemindersDataItem &item = reader.reminder_items[i];
            EXPECT_EQ(want.title, item.title.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.description, item.description.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.createTime, item.createTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.completeTime, item.completeTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(want.done, item.done) << zone.name << " " << i;
            EXPECT_EQ(0, item.checkState);
        }
    }
    EXPECT_EQ(testsupport::twice(calendarReports()), recorder.reports());
    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));
}

// CalendarItem as a phone of iOS 14 keeps it (the columns that matter here,
// in their order): events (entity type 2) have a creation date too, and an
// all-day event floats, its times stored as if in UTC.
const char *const PHONE_CALENDAR =
    "CREATE TABLE CalendarItem (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, summary TEXT, location_id INTEGER,"
    " description TEXT, start_date REAL, start_tz TEXT, end_date REAL, all_day INTEGER, calendar_id INTEGER,"
    " last_modified REAL, unique_identifier TEXT, UUID TEXT, entity_type INTEGER, priority INTEGER,"
    " due_date REAL, due_tz TEXT, completion_date REAL, creation_date REAL);"
    "INSERT INTO CalendarItem (summary, description, start_date, start_tz, end_date, all_day, last_modified,"
    " entity_type, due_date, completion_date, creation_date) VALUES"
    " ('Dentist', NULL, 600000000, 'Asia/Shanghai', 600003600, 0, 600000000, 2, NULL, NULL, 599990000),"
    " ('Holiday', NULL, 600048000, '_float', 600134399, 1, 600000000, 2, NULL, NULL, 599990000),"
    " ('Buy milk', NULL, NULL, NULL, NULL, 0, 600000100, 3, 600048000, 600007300, 600000100);";

TEST_F(CalendarReader, PhoneTablesTellRemindersFromEventsAndKeepAllDayTimesAsStored)
{
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, CALENDAR, testsupport::databaseBytes(PHONE_CALENDAR));
    struct Zone {
        const char *name;
        std::vector<Event> events;
    };
    const Zone zones[] = {
        {"America/New_York",
         {{"Dentist", "", "2020-01-06 05:40:00", "2020-01-06 05:40:00", "2020-01-06 06:40:00"},
          {"Holiday", "", "2020-01-06 05:40:00", "2020-01-07 00:00:00", "2020-01-07 23:59:59"}}},
        {"Asia/Shanghai",
         {{"Dentist", "", "2020-01-06 18:40:00", "2020-01-06 18:40:00", "2020-01-06 19:40:00"},
          {"Holiday", "", "2020-01-06 18:40:00", "2020-01-07 00:00:00", "2020-01-07 23:59:59"}}},
    };
    for (const Zone &zone : zones) {
        SCOPED_TRACE(zone.name);
        testsupport::ScopedTimeZone timeZone(zone.name);
        auto reader = testsupport::readerOf<app_calendar>(builder);
        reader.seek("");
        ASSERT_EQ(zone.events.size(), reader.calendar_items.size());
        for (size_t i = 0; i < zone.events.size(); ++i) {
            const Event &want = zone.events[i];
            const CalendarDataItem &item = reader.calendar_items[i];
            EXPECT_EQ(want.title, item.title.toStdString()) << i;
            EXPECT_EQ(want.createTime, item.createTime.toStdString()) << i;
            EXPECT_EQ(want.startTime, item.startTime.toStdString()) << i;
            EXPECT_EQ(want.endTime, item.endTime.toStdString()) << i;
        }
        ASSERT_EQ(1u, reader.reminder_items.size());
        EXPECT_EQ("Buy milk", reader.reminder_items[0].title.toStdString());
        EXPECT_TRUE(reader.reminder_items[0].done);
    }
    EXPECT_EQ(testsupport::twice(calendarReports()), recorder.reports());
}

TEST_F(CalendarReader, RowWithoutAStoredTypeIsAnEventAndNoReminder)
{
    // Synced and older items leave entity_type NULL; some carry a creation
    // date like every event does.
    BackupBuilder builder(dir.file("backup"));
    builder.file(HOME, CALENDAR,
                 testsupport::databaseBytes(std::string(PHONE_CALENDAR) +
                                            "INSERT INTO CalendarItem (summary, start_date, end_date, entity_type,"
                                            " creation_date) VALUES ('Standup', 600090000, 600091800, NULL, 599990000),"
                                            " ('Call', 600100000, 600101800, NULL, NULL);"));
    testsupport::ScopedTimeZone timeZone("Asia/Shanghai");
    auto reader = testsupport::readerOf<app_calendar>(builder);
    reader.seek("");
    std::vector<std::string> events;
    for (const CalendarDataItem &item : reader.calendar_items)
        events.push_back(item.title.toStdString());
    EXPECT_EQ((std::vector<std::string>{"Dentist", "Holiday", "Standup", "Call"}), events);
    ASSERT_EQ(1u, reader.reminder_items.size());
    EXPECT_EQ("Buy milk", reader.reminder_items[0].title.toStdString());
}

// The reminders step reports the failed query's own text, whose line number
// is left out of the comparison.
std::vector<Report> withoutLineNumbers(std::vector<Report> reports)
{
    for (Report &report : reports)
        report.msg = std::regex_replace(report.msg, std::regex("LineNo: [0-9]+"), "LineNo: N");
    return reports;
}

std::string queryFailure(const std::string &message)
{
    return "FileName: src/SqliteAssistant; FunctionName: query; LineNo: N; Code: -00000001; Message: Prepare statement["
           "SELECT CalendarItem.summary, CalendarItem.description, CalendarItem.completion_date, "
           "CalendarItem.creation_date FROM CalendarItem WHERE CalendarItem.creation_date IS NOT NULL]: " +
           message;
}

TEST_F(CalendarReader, BothStepsReportWhyTheDatabaseCannotBeRead)
{
    struct Case {
        const char *name;
        std::string folder;
        std::string content;
        Storage storage;
        std::vector<Report> reports;
        size_t events;
    };
    const std::string calendar = testsupport::databaseBytes(testsupport::CALENDAR_DB_SCHEMA);
    const char *const missing = "Calendar.sqlitedb not exsit";
    const char *const unopenable = "Calendar.sqlitedb open fail";
    const Case cases[] = {
        {"no file", "", "", Storage::Flat, calendarReports(missing, missing), 0},
        {"not stored", dir.file("missing"), calendar, Storage::Missing, calendarReports(missing, missing), 0},
        {"unopenable", testsupport::unopenableFolder(dir.path()), calendar, Storage::Flat,
         calendarReports(unopenable, unopenable), 0},
        {"not a database", dir.file("garbage"), std::string(4096, 'x'), Storage::Flat,
         calendarReports("query sql error", queryFailure("file is not a database")), 0},
        {"no reminder columns", dir.file("events"),
         testsupport::databaseBytes("CREATE TABLE CalendarItem (summary TEXT, description TEXT, start_date REAL, "
                                    "end_date REAL, last_modified REAL);"
                                    "INSERT INTO CalendarItem VALUES ('Dentist', NULL, 0, 0, 0);"),
         Storage::Flat, calendarReports("", queryFailure("no such column: CalendarItem.completion_date")), 1},
        {"no events columns", dir.file("reminders"),
         testsupport::databaseBytes("CREATE TABLE CalendarItem (summary TEXT, description TEXT, creation_date REAL, "
                                    "completion_date REAL);"),
         Storage::Flat, calendarReports("query sql error"), 0},
    };
    for (const Case &c : cases) {
        const auto run = seekOneFileBackup<app_calendar>(c.folder, HOME, CALENDAR, c.content, c.storage);
        EXPECT_EQ(c.reports, withoutLineNumbers(run.reports)) << c.name;
        EXPECT_EQ(c.events, run.reader.calendar_items.size()) << c.name;
        EXPECT_TRUE(run.reader.reminder_items.empty()) << c.name;
    }
}

} // namespace
