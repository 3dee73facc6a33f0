#include "ReaderFixtures.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "TempDir.h"
#include "despatch.h"

namespace testsupport {

const char *const HISTORY_DB_SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL UNIQUE);"
    "CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT, history_item INTEGER NOT NULL REFERENCES "
    "history_items(id) ON DELETE CASCADE, visit_time REAL NOT NULL, title TEXT NULL);";

const char *const CALENDAR_DB_SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE CalendarItem (summary TEXT, description TEXT, start_date REAL, end_date REAL, creation_date REAL, "
    "last_modified REAL, completion_date REAL);";

const char *const NOTE_STORE_SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE TIMESTAMP, ZCREATIONDATE1 TIMESTAMP, ZIDENTIFIER VARCHAR, "
    "ZSNIPPET VARCHAR, ZTITLE1 VARCHAR);";

namespace {

void run(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "") << sql;
    sqlite3_free(error);
}

// Rows 1 to count of the counter n(i), for generated rows.
std::string counting(unsigned count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
           ") ";
}

} // namespace

LoggedContent loggedCalendarContent()
{
    LoggedContent content;
    content.checkpointedPart = [](sqlite3 *db) {
        run(db, std::string(CALENDAR_DB_SCHEMA) +
                    "CREATE TABLE Alarm (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, calendaritem_owner_id INTEGER, "
                    "trigger_date REAL, uuid TEXT);" +
                    counting(30) +
                    "INSERT INTO CalendarItem (summary, description, start_date, end_date, last_modified) SELECT "
                    "'Meeting ' || i, 'Room ' || (i % 7), 600000000 + i * 86400, 600003600 + i * 86400, "
                    "599990000.5 + i FROM n;" +
                    counting(8) +
                    "INSERT INTO CalendarItem (summary, description, creation_date, last_modified, completion_date) "
                    "SELECT 'Reminder ' || i, 'Do it', 600000100 + i * 600, 600000100 + i * 600, CASE WHEN i % 2 = 0 "
                    "THEN 600007300 + i * 600 END FROM n;" +
                    counting(20) +
                    "INSERT INTO Alarm (calendaritem_owner_id, trigger_date, uuid) SELECT i, 600000000 + i * 86400 - "
                    "900, 'ALARM-' || i FROM n;");
    };
    content.loggedPart = [](sqlite3 *db) {
        run(db, "DROP TABLE Alarm;"
                "DELETE FROM CalendarItem WHERE summary = 'Meeting 4';"
                "DELETE FROM CalendarItem WHERE summary = 'Meeting 13';"
                "DELETE FROM CalendarItem WHERE summary = 'Meeting 22';"
                "UPDATE CalendarItem SET summary = 'Meeting 10 (moved to Friday)' WHERE summary = 'Meeting 10';"
                "BEGIN;"
                "INSERT INTO CalendarItem (summary, description, start_date, end_date, last_modified) VALUES"
                " ('Meeting 31', 'Room 3', 602678400, 602682000, 602600000.5),"
                " ('Meeting 32', 'Room 4', 602764800, 602768400, 602600001.5);"
                "INSERT INTO CalendarItem (summary, description, creation_date, last_modified) VALUES"
                " ('Reminder 9', 'Do it', 600005500, 600005500);"
                "COMMIT;");
    };
    return content;
}

LoggedContent loggedNoteStoreContent()
{
    LoggedContent content;
    content.checkpointedPart = [](sqlite3 *db) {
        run(db, std::string(NOTE_STORE_SCHEMA) +
                    "CREATE TABLE ZICNOTEDATA (Z_PK INTEGER PRIMARY KEY, ZNOTE INTEGER, ZDATA BLOB);" + counting(20) +
                    "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE, ZCREATIONDATE1, ZIDENTIFIER, ZSNIPPET, "
                    "ZTITLE1) SELECT NULL, 600000000 + i * 3600, 'NOTE-' || i, 'Milk, eggs and ' || i || ' other "
                    "things', 'Note ' || i FROM n;" +
                    counting(20) +
                    "INSERT INTO ZICNOTEDATA (ZNOTE, ZDATA) SELECT i, zeroblob(200) FROM n;");
    };
    content.loggedPart = [](sqlite3 *db) {
        run(db, "DROP TABLE ZICNOTEDATA;"
                "DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE ZIDENTIFIER = 'NOTE-5';"
                "DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE ZIDENTIFIER = 'NOTE-12';"
                "DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE ZIDENTIFIER = 'NOTE-17';"
                "UPDATE ZICCLOUDSYNCINGOBJECT SET ZTITLE1 = 'Note 8 (renamed)' WHERE ZIDENTIFIER = 'NOTE-8';"
                "BEGIN;" +
                counting(4) +
                "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE, ZCREATIONDATE1, ZIDENTIFIER, ZSNIPPET, ZTITLE1) "
                "SELECT NULL, 600072000 + i * 3600, 'NOTE-' || (20 + i), 'Added in the log, note ' || (20 + i), "
                "'Note ' || (20 + i) FROM n;"
                "COMMIT;");
    };
    return content;
}

LoggedContent loggedHistoryContent()
{
    LoggedContent content;
    const auto visits = [](unsigned first, unsigned count) {
        return counting(count) + "INSERT INTO history_items (url) SELECT 'https://example.org/' || (i + " +
               std::to_string(first - 1) + ") FROM n;"
               "INSERT INTO history_visits (history_item, visit_time, title) SELECT id, 600000000 + id * 60, "
               "'Page ' || id FROM history_items WHERE id >= " + std::to_string(first) + ";";
    };
    content.checkpointedPart = [visits](sqlite3 *db) { run(db, HISTORY_DB_SCHEMA + visits(1, 12)); };
    content.loggedPart = [visits](sqlite3 *db) {
        run(db, "DELETE FROM history_visits WHERE title = 'Page 2';"
                "DELETE FROM history_visits WHERE title = 'Page 7';"
                "UPDATE history_visits SET title = 'Page 3 (reloaded)' WHERE title = 'Page 3';"
                "BEGIN;" + visits(13, 2) + "COMMIT;");
    };
    return content;
}

std::string databaseBytes(const std::string &sql)
{
    TempDir dir;
    const std::string path = dir.file("made.db");
    sqlite3 *db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    char *error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "") << sql;
    sqlite3_free(error);
    sqlite3_close(db);
    return readFile(path);
}

std::map<std::string, std::string> fileMapOf(const BackupBuilder &builder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : builder.entries())
        files.emplace(entry.fileID, entry.relativePath);
    return files;
}

std::map<std::string, std::string> folderSnapshot(const std::string &folder)
{
    // A folder stands for the time it last changed: files made and removed
    // again leave it changed.
    const auto folderText = [](const std::filesystem::path &path) {
        return "<folder " + std::to_string(std::filesystem::last_write_time(path).time_since_epoch().count()) + ">";
    };
    std::map<std::string, std::string> files{{".", folderText(folder)}};
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? readFile(entry.path().string()) : folderText(entry.path());
    return files;
}

std::string unopenableFolder(const std::string &parent)
{
    std::string folder = parent;
    while (folder.size() <= 600)
        folder += "/" + std::string(100, 'd');
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<Report> readerReports(const std::vector<std::pair<int, std::string>> &steps)
{
    using namespace commom::details;
    std::vector<Report> reports;
    double start = READER_START;
    for (const auto &step : steps) {
        reports.push_back({OP_SCAN, TYPE_PROGRESS, start, "", ""});
        reports.push_back({step.first, TYPE_STARTED, start, "", ""});
        start += READER_WIDTH;
        if (!step.second.empty()) {
            reports.push_back({step.first, TYPE_ERROR, 0, step.second, ""});
        } else {
            reports.push_back({OP_SCAN, TYPE_PROGRESS, start, "", ""});
            reports.push_back({step.first, TYPE_FINISHED, start, "", ""});
        }
    }
    return reports;
}

std::vector<Report> twice(std::vector<Report> reports)
{
    const size_t once = reports.size();
    for (size_t i = 0; i < once; ++i)
        reports.push_back(reports[i]);
    return reports;
}

ScopedTimeZone::ScopedTimeZone(const char *zone)
{
    const char *current = std::getenv("TZ");
    hadZone_ = current != nullptr;
    saved_ = current ? current : "";
    ::setenv("TZ", zone, 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (hadZone_)
        ::setenv("TZ", saved_.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace testsupport
