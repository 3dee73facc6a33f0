// The readers read each database of a backup with the log the backup stores
// beside it, as SQLite reads the pair: the rows they show are SQLite's read
// of the pair, a log SQLite does not read whole is said, and the backup is
// left as it was.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AddressBookFixture.h"
#include "BackupBuilder.h"
#include "LoggedChanges.h"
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
#include "carve/Entity.h"
#include "backup.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::LogCase;
using testsupport::LogDamage;
using testsupport::LoggedChanges;
using testsupport::LoggedDatabase;
using testsupport::numbered;
using testsupport::PairRead;
using testsupport::readFile;
using testsupport::Report;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string HOME = "HomeDomain";
const std::string NOTES = "AppDomainGroup-group.com.apple.notes";
const std::string SAFARI = "AppDomain-com.apple.mobilesafari";
const std::string LOG = "-wal";
const int FIXTURE_ROWS = 12;

// A reader tried on the log cases: where its database lies in a backup, the
// changes of each case, and what it shows beside SQLite's own read of it.
struct LoggedReader {
    std::string domain;
    std::string path;
    LoggedChanges changes;
    // The table without which SQLite's read shows nothing.
    std::string table;
    // SQLite's read of what the reader shows live, one text a row.
    std::string query;
    // Where the reader says what it says of the log.
    int operation;
    // Runs a reader over the backup: the texts of the rows it shows live.
    std::function<std::vector<std::string>(const BackupBuilder &)> shown;
};

std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> pairRows(const LoggedDatabase &database, const LoggedReader &reader)
{
    const PairRead pair(database.path, database.walPath);
    if (pair.column("SELECT count(*) FROM sqlite_master WHERE name = '" + reader.table + "'") == std::vector<std::string>{"0"})
        return {};
    return pair.column(reader.query);
}

// The statements for 1 to count, in one text.
std::string repeated(const std::string &format, int count)
{
    std::vector<int> numbers;
    for (int n = 1; n <= count; ++n)
        numbers.push_back(n);
    std::string sql;
    for (const std::string &one : numbered(format, numbers))
        sql += one + ";";
    return sql;
}

class LoggedDatabases : public RecordingTest {
protected:
    // Every log case: the rows the reader shows are SQLite's read of the
    // pair; a log that SQLite does not read whole is said, naming it; the
    // backup stays as it was.
    void expectReadWithTheLog(const LoggedReader &reader)
    {
        for (const LogCase &logCase : testsupport::logCases()) {
            SCOPED_TRACE(logCase.name);
            TempDir work;
            const LoggedDatabase database = testsupport::writeLogCase(work.path(), "db", reader.changes, logCase);
            BackupBuilder builder(work.file("backup"));
            builder.file(reader.domain, reader.path, readFile(database.path))
                .file(reader.domain, reader.path + LOG, readFile(database.walPath), BackupBuilder::Storage::TwoLevel);
            const std::string storedLog = builder.storedPath(builder.entries().back());
            const auto before = testsupport::folderSnapshot(builder.folder());
            testsupport::ReportRecorder caseRecorder;
            catalogue->channel().set_notify_callback(caseRecorder.callback());

            EXPECT_EQ(sorted(pairRows(database, reader)), sorted(reader.shown(builder)));
            const std::vector<Report> reports = caseRecorder.reports();
            const bool said = std::any_of(reports.begin(), reports.end(), [&](const Report &report) {
                return report.operation == reader.operation && report.type == TYPE_MESSAGE &&
                       report.msg.find(storedLog) != std::string::npos;
            });
            EXPECT_EQ(logCase.damage != LogDamage::NONE, said) << testing::PrintToString(reports);
            EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));
            catalogue->channel().set_notify_callback(recorder.callback());
        }
    }

    // A database file made by running sql, for the changes to start from.
    std::string fixtureOf(const std::string &name, const std::string &sql)
    {
        const std::string path = dir.file(name);
        writeFile(path, testsupport::databaseBytes(sql));
        return path;
    }

    testsupport::ScopedTimeZone utc{"UTC0"};
};

TEST_F(LoggedDatabases, CalendarEventsAndRemindersAreSQLitesReadOfThePair)
{
    const std::string event = "INSERT INTO CalendarItem VALUES ('event %d', 'note', 600000000 + %d * 3600, "
                              "600001800 + %d * 3600, NULL, 600000000, NULL)";
    const std::string reminder =
        "INSERT INTO CalendarItem VALUES ('reminder %d', NULL, NULL, NULL, 600000000 + %d, 600000000, NULL)";
    LoggedReader reader{HOME, "Library/Calendar/Calendar.sqlitedb",
                        {fixtureOf("fixture.db", testsupport::CALENDAR_DB_SCHEMA + repeated(event, FIXTURE_ROWS) +
                                   repeated(reminder, FIXTURE_ROWS)),
                         numbered(event, {101, 102, 103}),
                         numbered("DELETE FROM CalendarItem WHERE summary IN ('event %d', 'reminder %d')", {2, 7}),
                         numbered("UPDATE CalendarItem SET summary = summary || ', moved' WHERE summary IN "
                                    "('event %d', 'reminder %d')",
                                    {3, 4}),
                         "CalendarItem"},
                        "CalendarItem",
                        "SELECT summary FROM CalendarItem WHERE start_date IS NOT NULL AND end_date IS NOT NULL "
                        "AND summary IS NOT NULL UNION ALL SELECT 'reminder: ' || summary FROM CalendarItem "
                        "WHERE creation_date IS NOT NULL AND summary IS NOT NULL",
                        OP_CALENDAR,
                        [](const BackupBuilder &builder) {
                            auto calendar = testsupport::readerOf<app_calendar>(builder);
                            calendar.seek("");
                            std::vector<std::string> rows;
                            for (const CalendarDataItem &item : calendar.calendar_items)
                                rows.push_back(item.title.toStdString());
                            for (const RemindersDataItem &item : calendar.reminder_items)
                                rows.push_back("reminder: " + item.title.toStdString());
                            return rows;
                        }};
    expectReadWithTheLog(reader);
}

TEST_F(LoggedDatabases, NotesAreSQLitesReadOfThePair)
{
    const std::string note = "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (NULL, 600000000 + %d, 'NOTE-%d', "
                             "'snippet', 'note %d')";
    LoggedReader reader{NOTES, "NoteStore.sqlite",
                        {fixtureOf("fixture.db", testsupport::NOTE_STORE_SCHEMA + repeated(note, FIXTURE_ROWS)),
                         numbered(note, {101, 102, 103}),
                         numbered("DELETE FROM ZICCLOUDSYNCINGOBJECT WHERE ZTITLE1 = 'note %d'", {2, 7}),
                         numbered("UPDATE ZICCLOUDSYNCINGOBJECT SET ZTITLE1 = 'note %d, edited' "
                                    "WHERE ZTITLE1 = 'note %d'",
                                    {3, 4}),
                         "ZICCLOUDSYNCINGOBJECT"},
                        "ZICCLOUDSYNCINGOBJECT",
                        "SELECT ZTITLE1 FROM ZICCLOUDSYNCINGOBJECT WHERE ZTITLE1 IS NOT NULL",
                        OP_NOTE,
                        [](const BackupBuilder &builder) {
                            auto notes = testsupport::readerOf<app_note>(builder);
                            notes.seek("");
                            std::vector<std::string> rows;
                            for (const NotesDataItem &item : notes.note_items)
                                rows.push_back(item.title.toStdString());
                            return rows;
                        }};
    expectReadWithTheLog(reader);
}

TEST_F(LoggedDatabases, SafariVisitsAreSQLitesReadOfThePair)
{
    const std::string visit = "INSERT INTO history_items (url) VALUES ('https://example.org/%d');"
                              "INSERT INTO history_visits (history_item, visit_time, title) VALUES "
                              "(last_insert_rowid(), 600000000 + %d, 'page %d')";
    LoggedReader reader{SAFARI, "Library/Safari/History.db",
                        {fixtureOf("fixture.db", testsupport::HISTORY_DB_SCHEMA + repeated(visit, FIXTURE_ROWS)),
                         numbered(visit, {101, 102, 103}),
                         numbered("DELETE FROM history_visits WHERE title = 'page %d'", {2, 7}),
                         numbered("UPDATE history_visits SET title = 'page %d, reloaded' WHERE title = 'page %d'",
                                    {3, 4}),
                         "history_visits"},
                        "history_visits",
                        "SELECT title FROM history_items JOIN history_visits ON history_visits.history_item = "
                        "history_items.id WHERE title IS NOT NULL AND title <> ''",
                        OP_SAFARI,
                        [](const BackupBuilder &builder) {
                            auto safari = testsupport::readerOf<app_safari>(builder);
                            safari.seek("");
                            std::vector<std::string> rows;
                            for (const SafariDataItem &item : safari.safari_items)
                                rows.push_back(item.title.toStdString());
                            return rows;
                        }};
    expectReadWithTheLog(reader);
}

// The contacts shown live are those of SQLite's read; the seeker's carving
// adds deleted ones.
TEST_F(LoggedDatabases, LiveContactsAreSQLitesReadOfThePair)
{
    const std::string book = dir.file("fixture.sqlitedb");
    {
        testsupport::AddressBookFixture fixture(book, 4096, testsupport::AB_COLUMNS_IOS15);
        const char *const names[] = {"Ann", "Bea", "Cai", "Dan", "Eve", "Fay", "Gus", "Hal", "Ida", "Jon", "Kim", "Lou"};
        long long docid = 0;
        for (const char *name : names)
            fixture.add(++docid, {{"First", name}, {"Last", "Lee"}, {"Phone", "1380013800" + std::to_string(docid % 10)}});
        fixture.remove(5);
        fixture.close();
    }
    LoggedReader reader{HOME, "Library/AddressBook/AddressBook.sqlitedb",
                        {book,
                         {"INSERT INTO ABPersonFullTextSearch (docid, First, Last) VALUES (101, 'Max', 'Lee')",
                          "INSERT INTO ABPersonFullTextSearch (docid, First, Last) VALUES (102, 'Ned', 'Lee')",
                          "INSERT INTO ABPersonFullTextSearch (docid, First, Last) VALUES (103, 'Oda', 'Lee')"},
                         numbered("DELETE FROM ABPersonFullTextSearch WHERE docid = %d", {2, 7}),
                         {"UPDATE ABPersonFullTextSearch SET First = 'Pia' WHERE docid = 3",
                          "UPDATE ABPersonFullTextSearch SET First = 'Quy' WHERE docid = 4"},
                         "ABPersonFullTextSearch"},
                        "ABPersonFullTextSearch_content",
                        "SELECT c0First FROM ABPersonFullTextSearch_content",
                        OP_CONTACT,
                        [](const BackupBuilder &builder) {
                            auto contacts = testsupport::readerOf<app_contact>(builder);
                            contacts.seek("");
                            std::vector<std::string> rows;
                            for (const address_detail &contact : contacts.contacts) {
                                if (contact.status == quelt::sqlite::Entity::DELETED_STATUS_NORMAL)
                                    rows.push_back(contact.first_name);
                            }
                            return rows;
                        }};
    expectReadWithTheLog(reader);
}

// The messages shown live are those of SQLite's read; the seeker's carving
// adds deleted ones.
TEST_F(LoggedDatabases, LiveMessagesAreSQLitesReadOfThePair)
{
    const std::string messages = dir.file("fixture-sms.db");
    testsupport::writeSmsDb(messages, testsupport::oneLeafSmsContent());
    const std::string message = "INSERT INTO message (guid, text, handle_id, service, date, date_read, is_delivered, "
                                "is_read) VALUES ('NEW-%d', 'new message %d', 1, 'SMS', "
                                "(SELECT max(date) FROM message) + 60, 0, 1, 1)";
    LoggedReader reader{HOME, "Library/SMS/sms.db",
                        {messages, numbered(message, {101, 102, 103}),
                         numbered("DELETE FROM message WHERE ROWID = %d", {2, 7}),
                         numbered("UPDATE message SET text = 'message %d, edited' WHERE ROWID = %d", {3, 5}),
                         "message"},
                        "message",
                        "SELECT text FROM message",
                        OP_SMS,
                        [](const BackupBuilder &builder) {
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
                        }};
    expectReadWithTheLog(reader);
}

struct ManifestForm {
    const char *name;
    void (BackupBuilder::*write)() const;
};

// The backup finds each database's log from both manifest kinds and hands
// it to the reader; a scan of a backup that holds logs leaves it as it was.
TEST_F(LoggedDatabases, AScanReadsTheLogsOfBothManifestKindsAndLeavesTheBackupUnchanged)
{
    const std::string book = dir.file("book.sqlitedb");
    {
        testsupport::AddressBookFixture fixture(book, 4096, testsupport::AB_COLUMNS_IOS15);
        fixture.add(1, {{"First", "Ann"}, {"Email", "ann@example.com"}});
        fixture.close();
    }
    const std::string messages = dir.file("sms.db");
    testsupport::writeSmsDb(messages, testsupport::oneLeafSmsContent());
    const struct {
        std::string domain;
        std::string path;
        std::string fixture;
    } databases[] = {
        {HOME, "Library/AddressBook/AddressBook.sqlitedb", book},
        {HOME, "Library/SMS/sms.db", messages},
        {HOME, "Library/Calendar/Calendar.sqlitedb",
         fixtureOf("calendar.db", testsupport::CALENDAR_DB_SCHEMA +
                                      std::string("INSERT INTO CalendarItem VALUES ('logged event', '', 600000000, "
                                                  "600003600, NULL, 600000000, NULL)"))},
        {SAFARI, "Library/Safari/History.db",
         fixtureOf("history.db", testsupport::HISTORY_DB_SCHEMA +
                                     std::string("INSERT INTO history_items VALUES (1, 'https://example.org/');"
                                                 "INSERT INTO history_visits VALUES (1, 1, 600000000, 'logged page')"))},
        {NOTES, "NoteStore.sqlite",
         fixtureOf("notes.db", testsupport::NOTE_STORE_SCHEMA +
                                   std::string("INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES "
                                               "(NULL, 600000000, 'N', 'snippet', 'logged note')"))},
    };
    const LogCase onlyInLog{"every table in the log", testsupport::LogChange::TABLES_ONLY_IN_LOG, LogDamage::NONE};
    for (const ManifestForm &form : {ManifestForm{"Manifest.db", &BackupBuilder::writeManifestDb},
                                     ManifestForm{"Manifest.mbdb", &BackupBuilder::writeManifestMbdb}}) {
        SCOPED_TRACE(form.name);
        TempDir work;
        BackupBuilder builder(work.file("backup"));
        for (const auto &database : databases) {
            const LoggedDatabase logged = testsupport::writeLogCase(work.path(), "db", {database.fixture, {}, {}, {}, ""}, onlyInLog);
            builder.file(database.domain, database.path, readFile(logged.path), BackupBuilder::Storage::TwoLevel)
                .file(database.domain, database.path + LOG, readFile(logged.walPath), BackupBuilder::Storage::TwoLevel);
        }
        (builder.*form.write)();
        const auto before = testsupport::folderSnapshot(builder.folder());

        const auto b = std::make_shared<backup>(builder.folder());
        ASSERT_TRUE(b->seek(APP_ALL, ""));
        ASSERT_TRUE(waitForScanEnd(b));
        std::vector<CalendarDataItem> events;
        b->list_all_calendar(events);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ("logged event", events[0].title.toStdString());
        std::vector<SafariDataItem> visits;
        b->list_all_safari(visits);
        ASSERT_EQ(1u, visits.size());
        EXPECT_EQ("logged page", visits[0].title.toStdString());
        std::vector<NotesDataItem> notes;
        b->list_all_notes(notes);
        ASSERT_EQ(1u, notes.size());
        EXPECT_EQ("logged note", notes[0].title.toStdString());
        EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder())) << "a scan never writes into the backup";
    }
}

} // namespace
