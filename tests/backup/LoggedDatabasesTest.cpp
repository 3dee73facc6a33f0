// The readers read each database of a backup with the log the backup stores
// beside it, as SQLite reads the pair: the rows they show live are SQLite's
// read of the pair, a log of which SQLite leaves frames unapplied is said,
// and the backup is left as it was.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ContactsFixtures.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "SmsFixture.h"
#include "TempDir.h"
#include "WalFixture.h"
#include "app_calendar.h"
#include "app_contact.h"
#include "app_message.h"
#include "app_note.h"
#include "app_safari.h"
#include "backup.h"
#include "carve/Entity.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::LoggedContent;
using testsupport::LoggedDatabase;
using testsupport::LogShape;
using testsupport::PairRead;
using testsupport::readFile;
using testsupport::Report;
using testsupport::TempDir;

const std::string HOME = "HomeDomain";
const std::string NOTES = "AppDomainGroup-group.com.apple.notes";
const std::string SAFARI = "AppDomain-com.apple.mobilesafari";
const std::string LOG = "-wal";

// A reader tried on every shape of a logged database: where its database
// lies in a backup, what the database holds, and what the reader shows
// beside SQLite's own read of it.
struct LoggedReader {
    std::string domain;
    std::string path;
    LoggedContent content;
    // SQLite's read of what the reader shows live, one text a row.
    std::string query;
    // Where the reader says what it says of the log.
    int operation;
    // Runs a reader over the backup: the texts of the rows it shows live.
    std::function<std::vector<std::string>(const BackupBuilder &)> shown;
    // Whether the reader shows deleted rows too: it says how many frames it
    // read for them, where a reader of live rows alone says they are not
    // shown.
    bool showsDeleted = false;
};

std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A backup that holds the database and its log, both in two-level folders.
BackupBuilder backupOf(const std::string &folder, const LoggedReader &reader, const LoggedDatabase &database)
{
    BackupBuilder builder(folder);
    builder.file(reader.domain, reader.path, readFile(database.path), BackupBuilder::Storage::TwoLevel)
        .file(reader.domain, reader.path + LOG, readFile(database.walPath), BackupBuilder::Storage::TwoLevel);
    return builder;
}

class LoggedDatabases : public RecordingTest {
protected:
    // Every shape of the database: the rows the reader shows live are
    // SQLite's read of the pair; where SQLite leaves frames of the log
    // unapplied the reader says so, naming the log; the backup stays as it
    // was.
    void expectReadWithTheLog(const LoggedReader &reader)
    {
        for (LogShape shape : testsupport::everyLogShape()) {
            SCOPED_TRACE(testsupport::nameOf(shape));
            TempDir work;
            const LoggedDatabase database = testsupport::writeLogged(work.path(), "db", reader.content, shape);
            const BackupBuilder builder = backupOf(work.file("backup"), reader, database);
            const std::string storedLog = builder.storedPath(builder.entries().back());
            const auto before = testsupport::folderSnapshot(builder.folder());
            testsupport::ReportRecorder caseRecorder;
            catalogue->channel().set_notify_callback(caseRecorder.callback());

            // Where SQLite ignores a log that holds every table, it reads a
            // file of no table, and no row.
            const std::vector<std::string> read = shape == LogShape::TABLES_IN_IGNORED_LOG
                ? std::vector<std::string>()
                : PairRead(database.path, database.walPath).column(reader.query);
            EXPECT_EQ(sorted(read), sorted(reader.shown(builder)));
            const std::vector<Report> reports = caseRecorder.reports();
            const bool said = std::any_of(reports.begin(), reports.end(), [&](const Report &report) {
                return report.operation == reader.operation && report.type == TYPE_MESSAGE &&
                       report.msg.find(storedLog) != std::string::npos;
            });
            EXPECT_EQ(testsupport::framesUnapplied(database), said) << testing::PrintToString(reports);
            // A reader of live rows alone says that the frames it leaves are
            // not shown, never that it read them.
            const char *const wrongly = reader.showsDeleted ? "frames not shown" : "frames read for";
            for (const Report &report : reports)
                EXPECT_EQ(report.msg.find(wrongly), std::string::npos) << report.msg;
            EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));
            catalogue->channel().set_notify_callback(recorder.callback());
        }
    }

    testsupport::ScopedTimeZone utc{"UTC0"};
};

const char *const CALENDAR_QUERY =
    "SELECT summary FROM CalendarItem WHERE start_date IS NOT NULL AND end_date IS NOT NULL AND summary IS NOT "
    "NULL UNION ALL SELECT 'reminder: ' || summary FROM CalendarItem WHERE creation_date IS NOT NULL AND summary "
    "IS NOT NULL";
const char *const NOTES_QUERY = "SELECT ZTITLE1 FROM ZICCLOUDSYNCINGOBJECT WHERE ZTITLE1 IS NOT NULL";
const char *const VISITS_QUERY =
    "SELECT title FROM history_items JOIN history_visits ON history_visits.history_item = history_items.id WHERE "
    "title IS NOT NULL AND title <> ''";

std::vector<std::string> calendarShown(const BackupBuilder &builder)
{
    auto calendar = testsupport::readerOf<app_calendar>(builder);
    calendar.seek("");
    std::vector<std::string> rows;
    for (const CalendarDataItem &item : calendar.calendar_items)
        rows.push_back(item.title.toStdString());
    for (const RemindersDataItem &item : calendar.reminder_items)
        rows.push_back("reminder: " + item.title.toStdString());
    return rows;
}

std::vector<std::string> notesShown(const BackupBuilder &builder)
{
    auto notes = testsupport::readerOf<app_note>(builder);
    notes.seek("");
    std::vector<std::string> rows;
    for (const NotesDataItem &item : notes.note_items)
        rows.push_back(item.title.toStdString());
    return rows;
}

std::vector<std::string> visitsShown(const BackupBuilder &builder)
{
    auto safari = testsupport::readerOf<app_safari>(builder);
    safari.seek("");
    std::vector<std::string> rows;
    for (const SafariDataItem &item : safari.safari_items)
        rows.push_back(item.title.toStdString());
    return rows;
}

TEST_F(LoggedDatabases, CalendarEventsAndRemindersAreSQLitesReadOfThePair)
{
    expectReadWithTheLog({HOME, "Library/Calendar/Calendar.sqlitedb", testsupport::loggedCalendarContent(),
                          CALENDAR_QUERY, OP_CALENDAR, calendarShown});
}

TEST_F(LoggedDatabases, NotesAreSQLitesReadOfThePair)
{
    expectReadWithTheLog(
        {NOTES, "NoteStore.sqlite", testsupport::loggedNoteStoreContent(), NOTES_QUERY, OP_NOTE, notesShown});
}

TEST_F(LoggedDatabases, SafariVisitsAreSQLitesReadOfThePair)
{
    expectReadWithTheLog({SAFARI, "Library/Safari/History.db", testsupport::loggedHistoryContent(), VISITS_QUERY,
                          OP_SAFARI, visitsShown});
}

// The contacts shown live, by their e-mail addresses, are those of SQLite's
// read; the seeker's carving adds deleted ones.
TEST_F(LoggedDatabases, LiveContactsAreSQLitesReadOfThePair)
{
    expectReadWithTheLog({HOME, "Library/AddressBook/AddressBook.sqlitedb",
                          testsupport::loggedBookContent(testsupport::loggedAddressBook()),
                          "SELECT Email FROM ABPersonFullTextSearch", OP_CONTACT, [](const BackupBuilder &builder) {
                              auto contacts = testsupport::readerOf<app_contact>(builder);
                              contacts.seek("");
                              std::vector<std::string> rows;
                              for (const address_detail &contact : contacts.contacts) {
                                  if (contact.status == quelt::sqlite::Entity::DELETED_STATUS_NORMAL)
                                      rows.push_back(contact.email);
                              }
                              return rows;
                          },
                          true});
}

// The messages shown live are those of SQLite's read; the seeker's carving
// adds deleted ones.
TEST_F(LoggedDatabases, LiveMessagesAreSQLitesReadOfThePair)
{
    expectReadWithTheLog({HOME, "Library/SMS/sms.db", testsupport::loggedSmsContent(testsupport::loggedSmsHistory()),
                          "SELECT text FROM message", OP_SMS, [](const BackupBuilder &builder) {
                              auto sms = testsupport::readerOf<app_message>(builder);
                              sms.seek("");
                              std::vector<std::string> rows;
                              for (const auto &conversation : sms.message_groups) {
                                  for (const sms_detail &one : conversation.second) {
                                      if (one.obtain_way == quelt::sqlite::Entity::OBTAIN_WAY_QUERIED)
                                          rows.push_back(one.content);
                                  }
                              }
                              return rows;
                          },
                          true});
}

struct ManifestForm {
    const char *name;
    void (BackupBuilder::*write)() const;
};

// The backup finds each database's log from both manifest kinds and hands
// it to the reader; a scan of a backup that holds logs, every table of each
// database in its log, shows what SQLite reads of the pairs and leaves the
// backup as it was.
TEST_F(LoggedDatabases, AScanReadsTheLogsOfBothManifestKindsAndLeavesTheBackupUnchanged)
{
    const LoggedReader readers[] = {
        {HOME, "Library/AddressBook/AddressBook.sqlitedb",
         testsupport::loggedBookContent(testsupport::oneContactBook()), "", OP_CONTACT, nullptr},
        {HOME, "Library/SMS/sms.db", testsupport::loggedSmsContent(testsupport::loggedSmsHistory()), "", OP_SMS,
         nullptr},
        {HOME, "Library/Calendar/Calendar.sqlitedb", testsupport::loggedCalendarContent(), CALENDAR_QUERY, OP_CALENDAR,
         nullptr},
        {SAFARI, "Library/Safari/History.db", testsupport::loggedHistoryContent(), VISITS_QUERY, OP_SAFARI, nullptr},
        {NOTES, "NoteStore.sqlite", testsupport::loggedNoteStoreContent(), NOTES_QUERY, OP_NOTE, nullptr},
    };
    for (const ManifestForm &form : {ManifestForm{"Manifest.db", &BackupBuilder::writeManifestDb},
                                     ManifestForm{"Manifest.mbdb", &BackupBuilder::writeManifestMbdb}}) {
        SCOPED_TRACE(form.name);
        TempDir work;
        BackupBuilder builder(work.file("backup"));
        std::map<int, std::vector<std::string>> read;
        for (const LoggedReader &reader : readers) {
            const TempDir written;
            const LoggedDatabase logged =
                testsupport::writeLogged(written.path(), "db", reader.content, LogShape::TABLES_ONLY_IN_LOG);
            builder.file(reader.domain, reader.path, readFile(logged.path), BackupBuilder::Storage::TwoLevel)
                .file(reader.domain, reader.path + LOG, readFile(logged.walPath), BackupBuilder::Storage::TwoLevel);
            if (!reader.query.empty())
                read[reader.operation] = sorted(PairRead(logged.path, logged.walPath).column(reader.query));
        }
        (builder.*form.write)();
        const auto before = testsupport::folderSnapshot(builder.folder());

        const auto b = std::make_shared<backup>(builder.folder());
        ASSERT_TRUE(b->seek(APP_ALL, ""));
        ASSERT_TRUE(waitForScanEnd(b));
        std::vector<CalendarDataItem> events;
        std::vector<RemindersDataItem> reminders;
        b->list_all_calendar(events);
        b->list_all_reminder(reminders);
        std::vector<std::string> shown;
        for (const CalendarDataItem &item : events)
            shown.push_back(item.title.toStdString());
        for (const RemindersDataItem &item : reminders)
            shown.push_back("reminder: " + item.title.toStdString());
        EXPECT_EQ(read[OP_CALENDAR], sorted(shown));
        std::vector<SafariDataItem> visits;
        b->list_all_safari(visits);
        shown.clear();
        for (const SafariDataItem &item : visits)
            shown.push_back(item.title.toStdString());
        EXPECT_EQ(read[OP_SAFARI], sorted(shown));
        std::vector<NotesDataItem> notes;
        b->list_all_notes(notes);
        shown.clear();
        for (const NotesDataItem &item : notes)
            shown.push_back(item.title.toStdString());
        EXPECT_EQ(read[OP_NOTE], sorted(shown));
        EXPECT_FALSE(read[OP_NOTE].empty());
        EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder())) << "a scan never writes into the backup";
    }
}

} // namespace
