#ifndef LOOMFIX_TESTS_READERFIXTURES_H
#define LOOMFIX_TESTS_READERFIXTURES_H

#include <map>
#include <string>
#include <vector>

#include "BackupBuilder.h"
#include "ReportRecorder.h"
#include "WalFixture.h"

namespace testsupport {

// The tables and columns the readers query, typed as recent phones write
// them, in WAL mode as there: a connection that may write leaves its WAL and
// shared-memory files beside such a database.
extern const char *const HISTORY_DB_SCHEMA;
extern const char *const CALENDAR_DB_SCHEMA;
// Core Data's TIMESTAMP columns have numeric affinity: whole seconds are
// stored as INTEGER.
extern const char *const NOTE_STORE_SCHEMA;

// A calendar whose newest changes are in its log: checkpointed, the events
// "Meeting 1" to "Meeting 30" (room n % 7) and the reminders "Reminder 1" to
// "Reminder 8" (every other one done), and a table of 20 alarms; then in the
// log, each a commit of its own, the alarms' table dropped, the events 4, 13
// and 22 deleted, event 10 renamed "Meeting 10 (moved to Friday)", and in
// one transaction the events "Meeting 31" and "Meeting 32" and the reminder
// "Reminder 9" added.
LoggedContent loggedCalendarContent();
// A note store whose newest changes are in its log: checkpointed, the notes
// "Note 1" to "Note 20" (identifiers NOTE-1 ... NOTE-20) and a table of
// their bodies; then in the log, each a commit of its own, the bodies'
// table dropped, the notes 5, 12 and 17 deleted, note 8 retitled
// "Note 8 (renamed)", and in one transaction the notes 21 to 24 added.
LoggedContent loggedNoteStoreContent();
// A Safari history whose newest changes are in its log: checkpointed, the
// pages https://example.org/1 to /12 visited once each ("Page 1" to "Page
// 12"); then in the log, each a commit of its own, the visits of pages 2
// and 7 deleted, page 3's retitled "Page 3 (reloaded)", and in one
// transaction the pages 13 and 14 visited.
LoggedContent loggedHistoryContent();

// The bytes of a fresh SQLite database made by running sql.
std::string databaseBytes(const std::string &sql);

// fileID to relative path of every entry, as the manifest reader hands them
// to a reader.
std::map<std::string, std::string> fileMapOf(const BackupBuilder &builder);

// A folder whose absolute path is longer than SQLite opens, though the file
// system reaches it; created inside parent.
std::string unopenableFolder(const std::string &parent);

// Where the readers made by readerOf start and how wide their steps are.
const double READER_START = 10;
const double READER_WIDTH = 20;

// A reader of the builder's backup holding all its files, with its progress
// share set as the scan thread sets it.
template <typename Reader>
Reader readerOf(const BackupBuilder &builder)
{
    Reader reader(builder.folder());
    std::map<std::string, std::string> files = fileMapOf(builder);
    reader.swap_file_map(files);
    reader.progress_start = READER_START;
    reader.progress_width = READER_WIDTH;
    return reader;
}

// The reports of a reader made by readerOf, one (operation, failure) per
// step: started, then finished, or the error failure when it is not empty.
// Each started or finished report is preceded by its whole-scan mirror.
std::vector<Report> readerReports(const std::vector<std::pair<int, std::string>> &steps);
// The reports of two scans alike.
std::vector<Report> twice(std::vector<Report> reports);

// Every file under a folder with its bytes, and when each folder last
// changed, by relative path.
std::map<std::string, std::string> folderSnapshot(const std::string &folder);

// Sets the TZ variable for the object's lifetime.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::string saved_;
    bool hadZone_;
};

} // namespace testsupport

#endif
