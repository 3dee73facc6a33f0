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
