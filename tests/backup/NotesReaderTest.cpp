#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "app_note.h"
#include "despatch.h"

namespace {

using commom::details::app_note;
using testsupport::BackupBuilder;
using testsupport::Report;
using Storage = BackupBuilder::Storage;
using namespace commom::details;

const char *const NOTES = "AppDomainGroup-group.com.apple.notes";
const char *const NOTE_STORE = "NoteStore.sqlite";

std::string fileId(char digit)
{
    return std::string(40, digit);
}

// The reports of both steps, each failing with its text when it is not empty.
std::vector<Report> notesReports(const std::string &noteFailure = "", const std::string &attachFailure = "")
{
    return testsupport::readerReports({{OP_NOTE, noteFailure}, {OP_NOTE_ATTACH, attachFailure}});
}

// Notes have a title; media, previews and the note body objects only an
// identifier. Whole seconds are stored as INTEGER, as Core Data does; a date
// that is no number is no date.
const char *const OBJECTS =
    "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE, ZCREATIONDATE1, ZIDENTIFIER, ZSNIPPET, ZTITLE1) VALUES"
    " (NULL, 600000000, 'NOTE-1', 'Milk, eggs', 'Shopping'),"
    " (NULL, 600000100.5, NULL, NULL, '\xe6\xa0\x87\xe9\xa2\x98'),"
    " (NULL, 'someday', 'NOTE-3', 'no date', 'Undated'),"
    " (NULL, NULL, 'MEDIA-A', NULL, NULL),"
    " (NULL, NULL, 'PREVIEW-B', NULL, NULL),"
    " (NULL, NULL, 'IMG', NULL, NULL),"
    " (NULL, NULL, '', NULL, NULL);";

// The media object's files: the first in fileID order is not stored.
BackupBuilder notesBackup(const std::string &folder, const std::string &noteStore)
{
    BackupBuilder builder(folder);
    builder.rawFile(NOTES, NOTE_STORE, fileId('1'), noteStore)
        .rawFile(NOTES, "Accounts/ACC/Media/MEDIA-A/IMG_0001.jpeg", fileId('2'), "", Storage::Missing)
        .rawFile(NOTES, "Accounts/ACC/Media/MEDIA-A/IMG_0002.jpeg", fileId('3'), "jpeg", Storage::TwoLevel)
        .rawFile(NOTES, "Accounts/ACC/Media/MEDIA-A/IMG_0003.jpeg", fileId('4'), "jpeg")
        .rawFile(NOTES, "Accounts/ACC/Previews/PREVIEW-B-1-768x768-0.png", fileId('5'), "png");
    return builder;
}

using NotesReader = RecordingTest;

TEST_F(NotesReader, ListsNotesInLocalTimeAndTheFilesOfTheirIdentifiers)
{
    const BackupBuilder builder = notesBackup(
        dir.file("backup"), testsupport::databaseBytes(std::string(testsupport::NOTE_STORE_SCHEMA) + OBJECTS));
    const auto before = testsupport::folderSnapshot(builder.folder());

    struct Zone {
        const char *name;
        std::vector<std::string> times;
    };
    const Zone zones[] = {
        {"UTC0", {"2020-01-06 10:40:00", "2020-01-06 10:41:40", ""}},
        {"Asia/Shanghai", {"2020-01-06 18:40:00", "2020-01-06 18:41:40", ""}},
    };
    const std::vector<std::pair<std::string, std::string>> notes{
        {"Shopping", "Milk, eggs"}, {"\xe6\xa0\x87\xe9\xa2\x98", ""}, {"Undated", "no date"}};
    // MEDIA-A and IMG share a file; the empty identifier is in every path.
    const std::vector<size_t> attachedEntries{2, 4, 2, 0};
    for (const Zone &zone : zones) {
        testsupport::ScopedTimeZone timeZone(zone.name);
        auto reader = testsupport::readerOf<app_note>(builder);
        reader.seek("");
        ASSERT_EQ(notes.size(), reader.note_items.size()) << zone.name;
        for (size_t i = 0; i < notes.size(); ++i) {
            const NotesDataItem &item = reader.note_items[i];
            EXPECT_EQ(notes[i].first, item.title.toStdString()) << i;
            EXPECT_EQ(notes[i].second, item.content.toStdString()) << i;
            EXPECT_EQ(zone.times[i], item.createTime.toStdString()) << zone.name << " " << i;
            EXPECT_EQ(0, item.checkState);
        }
        ASSERT_EQ(attachedEntries.size(), reader.attach_items.size()) << zone.name;
        for (size_t i = 0; i < attachedEntries.size(); ++i) {
            const NotesAttachDataItem &item = reader.attach_items[i];
            const BackupBuilder::Entry &entry = builder.entries()[attachedEntries[i]];
            EXPECT_EQ(entry.relativePath, item.relativePath.toStdString()) << i;
            EXPECT_EQ(builder.storedPath(entry), item.localPath.toStdString()) << i;
            EXPECT_TRUE(item.spare_text.isEmpty());
            EXPECT_EQ(0, item.checkState);
        }
    }
    EXPECT_EQ(testsupport::twice(notesReports()), recorder.reports());
    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder()));
}

// A second scan appends the notes again but lists the attachments afresh.
TEST_F(NotesReader, AnOlderStoreGivesItsCreationDatesOnEveryScan)
{
    const BackupBuilder builder = notesBackup(
        dir.file("backup"),
        testsupport::databaseBytes("CREATE TABLE ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE TIMESTAMP, ZIDENTIFIER VARCHAR, "
                                   "ZSNIPPET VARCHAR, ZTITLE1 VARCHAR);"
                                   "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (0, 'PREVIEW-B', 'body', 'Old');"));
    testsupport::ScopedTimeZone timeZone("UTC0");
    auto reader = testsupport::readerOf<app_note>(builder);
    reader.seek("");
    reader.seek("");
    ASSERT_EQ(2u, reader.note_items.size());
    for (const NotesDataItem &item : reader.note_items) {
        EXPECT_EQ("Old", item.title.toStdString());
        EXPECT_EQ("body", item.content.toStdString());
        EXPECT_EQ("2001-01-01 00:00:00", item.createTime.toStdString());
    }
    ASSERT_EQ(1u, reader.attach_items.size());
    EXPECT_EQ(builder.storedPath(builder.entries()[4]), reader.attach_items[0].localPath.toStdString());
}

// iOS 17's store: the note's date is in ZCREATIONDATE3, the columns before
// it exist for other entities and are empty on a note's row.
TEST_F(NotesReader, EveryNoteTakesTheFirstCreationDateItHas)
{
    const BackupBuilder builder = notesBackup(
        dir.file("backup"),
        testsupport::databaseBytes(
            "CREATE TABLE ZICCLOUDSYNCINGOBJECT (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZCREATIONDATE TIMESTAMP,"
            " ZCREATIONDATE1 TIMESTAMP, ZCREATIONDATE2 TIMESTAMP, ZCREATIONDATE3 TIMESTAMP, ZIDENTIFIER VARCHAR,"
            " ZMODIFICATIONDATE1 TIMESTAMP, ZSNIPPET VARCHAR, ZTITLE1 VARCHAR);"
            "INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_ENT, ZCREATIONDATE, ZCREATIONDATE1, ZCREATIONDATE2, ZCREATIONDATE3,"
            " ZIDENTIFIER, ZMODIFICATIONDATE1, ZSNIPPET, ZTITLE1) VALUES"
            " (12, NULL, NULL, NULL, 600000000, 'NOTE-1', 600000500, 'a', 'New'),"
            " (12, NULL, 600000100, NULL, 600000900, 'NOTE-2', NULL, 'b', 'Migrated'),"
            " (12, 600000200, NULL, NULL, NULL, 'NOTE-3', NULL, 'c', 'Oldest'),"
            " (5, 599000000, NULL, NULL, NULL, 'MEDIA-A', NULL, NULL, NULL);"));
    testsupport::ScopedTimeZone timeZone("UTC0");
    auto reader = testsupport::readerOf<app_note>(builder);
    reader.seek("");
    const std::vector<std::pair<std::string, std::string>> notes{
        {"New", "2020-01-06 10:40:00"}, {"Migrated", "2020-01-06 10:41:40"}, {"Oldest", "2020-01-06 10:43:20"}};
    ASSERT_EQ(notes.size(), reader.note_items.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].first, reader.note_items[i].title.toStdString());
        EXPECT_EQ(notes[i].second, reader.note_items[i].createTime.toStdString()) << notes[i].first;
    }
    EXPECT_EQ(notesReports(), recorder.reports());
}

TEST_F(NotesReader, TheStoreIsTheDomainsNoteStoreWhoseFileIsThere)
{
    const std::string store = testsupport::databaseBytes(std::string(testsupport::NOTE_STORE_SCHEMA) + OBJECTS);
    const std::string otherStore = testsupport::databaseBytes(testsupport::NOTE_STORE_SCHEMA);
    // Rows that come first in fileID order: a stray store in a subfolder (not
    // stored, or another database), a row of the store's own path whose file
    // is missing; the real store's row comes last.
    for (Storage stray : {Storage::Missing, Storage::Flat}) {
        SCOPED_TRACE(stray == Storage::Missing ? "stray row without a file" : "stray row of another store");
        BackupBuilder builder(dir.file(stray == Storage::Missing ? "missing" : "other"));
        builder.rawFile(NOTES, "Old/NoteStore.sqlite", fileId('0'), otherStore, stray)
            .rawFile(NOTES, NOTE_STORE, fileId('1'), "", Storage::Missing)
            .rawFile(NOTES, NOTE_STORE, fileId('9'), store);
        auto reader = testsupport::readerOf<app_note>(builder);
        reader.seek("");
        EXPECT_EQ(3u, reader.note_items.size());
    }
    EXPECT_EQ(testsupport::twice(notesReports()), recorder.reports());
}

TEST_F(NotesReader, BothStepsReportWhyTheStoreCannotBeRead)
{
    struct Case {
        const char *name;
        std::string folder;
        std::string noteStorePath;
        std::string content;
        Storage storage;
        std::vector<Report> reports;
        size_t notes;
        size_t attachments;
    };
    const std::string store = testsupport::databaseBytes(testsupport::NOTE_STORE_SCHEMA);
    const char *const missing = "NoteStore.sqlite not exsit";
    const char *const unopenable = "NoteStore.sqlite open fail";
    const Case cases[] = {
        {"no file", "", "", "", Storage::Flat, notesReports("notes not exsit", "notes attach not exsit"), 0, 0},
        {"no store in the domain", dir.file("nostore"), "NoteStore.sqlite-wal", store, Storage::Flat,
         notesReports(missing, missing), 0, 0},
        {"not stored", dir.file("missing"), NOTE_STORE, store, Storage::Missing, notesReports(missing, missing), 0, 0},
        {"unopenable", testsupport::unopenableFolder(dir.path()), NOTE_STORE, store, Storage::Flat,
         notesReports(unopenable, unopenable), 0, 0},
        {"not a database", dir.file("garbage"), NOTE_STORE, std::string(4096, 'x'), Storage::Flat,
         notesReports("notes query sql error", "notes attach query sql error"), 0, 0},
        {"no identifiers", dir.file("noid"), NOTE_STORE,
         testsupport::databaseBytes("CREATE TABLE ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE1 TIMESTAMP, ZSNIPPET VARCHAR, "
                                    "ZTITLE1 VARCHAR); INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (0, 's', 't');"),
         Storage::Flat, notesReports("", "notes attach query sql error"), 1, 0},
        {"no creation dates", dir.file("nodate"), NOTE_STORE,
         testsupport::databaseBytes("CREATE TABLE ZICCLOUDSYNCINGOBJECT (ZIDENTIFIER VARCHAR, ZSNIPPET VARCHAR, "
                                    "ZTITLE1 VARCHAR); INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES ('', 's', 't');"),
         Storage::Flat, notesReports("notes query sql error"), 0, 1},
    };
    for (const Case &c : cases) {
        const auto run = seekOneFileBackup<app_note>(c.folder, NOTES, c.noteStorePath, c.content, c.storage);
        EXPECT_EQ(c.reports, run.reports) << c.name;
        EXPECT_EQ(c.notes, run.reader.note_items.size()) << c.name;
        EXPECT_EQ(c.attachments, run.reader.attach_items.size()) << c.name;
    }
}

} // namespace
