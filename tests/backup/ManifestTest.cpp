#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "WalFixture.h"
#include "app_ithmbs.h"
#include "backup.h"
#include "despatch.h"

namespace {

using commom::details::APP;
using commom::details::backup;
using testsupport::BackupBuilder;
using testsupport::Report;
using namespace commom::details;

const std::string HOME = "HomeDomain";
const std::string NOTES = "AppDomainGroup-group.com.apple.notes";
const std::string MQQ = "AppDomain-com.tencent.mqq";
const std::string WCHAT = "AppDomain-com.tencent.xin";
const std::string SAFARI = "AppDomain-com.apple.mobilesafari";
const std::string CAMERA = "CameraRollDomain";
const std::string SMS_DB = "Library/SMS/sms.db";
const std::string ADDRESS_BOOK = "Library/AddressBook/AddressBook.sqlitedb";
const std::string CALENDAR = "Library/Calendar/Calendar.sqlitedb";
const std::string HISTORY = "Library/Safari/History.db";
const std::string THUMBNAILS = "Media/PhotoData/Thumbnails/4031.ithmb";

std::vector<APP> kinds(const std::shared_ptr<backup> &b)
{
    std::vector<APP> result;
    for (const auto &reader : b->apps)
        result.push_back(backup::get_app_type(reader));
    return result;
}

std::map<std::string, std::string> files(std::initializer_list<std::pair<std::string, std::string>> domainPaths)
{
    std::map<std::string, std::string> result;
    for (const auto &dp : domainPaths)
        result[BackupBuilder::fileId(dp.first, dp.second)] = dp.second;
    return result;
}

using Discovery = RecordingTest;

TEST_F(Discovery, ManifestDbPutsContactsFirstThenRowOrderThenTheChatAndNotesReaders)
{
    BackupBuilder builder(dir.path());
    builder.file(HOME, SMS_DB, "")
        .file(HOME, CALENDAR, "")
        .file(HOME, ADDRESS_BOOK, "")
        .file("MediaDomain", SMS_DB, "")
        .file(NOTES, ADDRESS_BOOK, "")
        .file(WCHAT, CALENDAR, "")
        .file(MQQ, THUMBNAILS, "")
        .file(CAMERA, HISTORY, "")
        .file(HOME, "Library/SMS/old_sms.db", "")
        .file(CAMERA, THUMBNAILS, "")
        .file(CAMERA, "Media/PhotoData/Thumbnails/3303.ithmb", "")
        .file(SAFARI, HISTORY, "")
        .file(HOME, HISTORY, "")
        .file(NOTES, "NoteStore.sqlite", "")
        .file(NOTES, "Accounts/a/Media/1/photo.jpg", "")
        .writeManifestDb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();

    // A well-known path in a foreign domain is not that database.
    EXPECT_EQ((std::vector<APP>{APP_CONTACT, APP_MESSAGE, APP_CALENDAR, APP_ITHMBS, APP_SAFARI, APP_SAFARI, APP_MQQ,
                                APP_NOTE, APP_WCHAT}),
              kinds(b));
    const std::map<std::string, std::string> expectedFiles[] = {
        files({{HOME, ADDRESS_BOOK}}),
        files({{HOME, SMS_DB}}),
        files({{HOME, CALENDAR}}),
        files({{CAMERA, THUMBNAILS}}),
        files({{SAFARI, HISTORY}}),
        files({{HOME, HISTORY}}),
        files({{MQQ, THUMBNAILS}}),
        files({{NOTES, "NoteStore.sqlite"}, {NOTES, "Accounts/a/Media/1/photo.jpg"}, {NOTES, ADDRESS_BOOK}}),
        files({{WCHAT, CALENDAR}}),
    };
    for (size_t i = 0; i < b->apps.size(); ++i)
        EXPECT_EQ(expectedFiles[i], b->apps[i]->file_map) << "reader " << i;
    EXPECT_TRUE(recorder.reports().empty());

    b->init_app();
    EXPECT_EQ(9u, b->apps.size()) << "discovery runs once";
}

TEST_F(Discovery, AnUnreadableManifestDbReportsEveryFailedQuery)
{
    testsupport::writeFile(dir.file("Manifest.db"), std::string(4096, 'x'));
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();
    EXPECT_TRUE(b->apps.empty());
    EXPECT_EQ((std::vector<Report>{{OP_MANIFEST, TYPE_ERROR, 0, "get tiny file map fail", ""},
                                   {OP_MANIFEST, TYPE_ERROR, 0, "get mqq file map fail", ""},
                                   {OP_MANIFEST, TYPE_ERROR, 0, "get notes file map fail", ""},
                                   {OP_MANIFEST, TYPE_ERROR, 0, "get wchat file map fail", ""}}),
              recorder.reports());
}

// Opening a FIFO waits for a writer forever: a manifest that is not a
// regular file is reported, at once.
TEST_F(Discovery, AManifestThatIsNoRegularFileIsReportedWithoutWaiting)
{
    for (const char *name : {"Manifest.db", "Manifest.mbdb"}) {
        testsupport::TempDir folder;
        ASSERT_EQ(0, ::mkfifo(folder.file(name).c_str(), 0600));
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        const auto b = std::make_shared<backup>(folder.path());
        ASSERT_TRUE(testsupport::finishesWithin([b] { b->init_app(); }, std::chrono::seconds(10))) << name;
        catalogue->channel().set_notify_callback(recorder.callback());
        EXPECT_TRUE(b->apps.empty()) << name;
        ASSERT_FALSE(caseRecorder.reports().empty()) << name;
        EXPECT_EQ(std::string(name) + " open fail", caseRecorder.reports().front().msg) << name;
    }
}

TEST_F(Discovery, ManifestMbdbMakesReadersOnlyForDomainsThatHoldFiles)
{
    BackupBuilder builder(dir.path());
    builder.file(NOTES, "NoteStore.sqlite", "")
        .file(WCHAT, "Documents/MM.sqlite", "")
        .file(HOME, SMS_DB, "")
        .file(CAMERA, "Media/DCIM/100APPLE/IMG_0001.JPG", "")
        .file(CAMERA, THUMBNAILS, "")
        .file(SAFARI, "Library/Safari/Bookmarks.db", "")
        .file(SAFARI, HISTORY, "")
        .file(SAFARI, HISTORY + "-wal", "")
        .file(HOME, CALENDAR, "")
        .file(HOME, ADDRESS_BOOK, "")
        .file(MQQ, "Documents/contents/QQ.db", "")
        .file(HOME, HISTORY, "")
        .writeManifestMbdb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();

    // The home domain's files in file order, then the camera roll's, then
    // Safari's.
    EXPECT_EQ((std::vector<APP>{APP_CONTACT, APP_MESSAGE, APP_CALENDAR, APP_SAFARI, APP_ITHMBS, APP_SAFARI, APP_NOTE,
                                APP_MQQ, APP_WCHAT}),
              kinds(b));
    EXPECT_EQ(files({{HOME, HISTORY}}), b->apps[3]->file_map);
    EXPECT_EQ(files({{CAMERA, THUMBNAILS}}), b->apps[4]->file_map);
    EXPECT_EQ(files({{SAFARI, HISTORY}, {SAFARI, HISTORY + "-wal"}}), b->apps[5]->file_map);
    EXPECT_EQ(files({{WCHAT, "Documents/MM.sqlite"}}), b->apps[8]->file_map);
    // Of Safari's three files only the history and its log are kept.
    EXPECT_EQ(2u, b->file_records.at(SAFARI).size());
    EXPECT_EQ("3d0d7e5fb2ce288813306e4d4636395e047a3d28", b->file_records.at(HOME).front().file_id);
    EXPECT_TRUE(recorder.reports().empty());
}

using ReaderFiles = std::vector<std::pair<APP, std::map<std::string, std::string>>>;

// Each reader's kind and files; with holdingFiles, only the readers that hold
// files.
ReaderFiles readerFiles(const std::shared_ptr<backup> &b, bool holdingFiles)
{
    ReaderFiles result;
    for (const auto &reader : b->apps) {
        if (!holdingFiles || !reader->file_map.empty())
            result.emplace_back(backup::get_app_type(reader), reader->file_map);
    }
    return result;
}

// The two manifest kinds find the same readers in the same files.
TEST_F(Discovery, BothManifestKindsMakeTheSameReaderOfAFile)
{
    const struct {
        std::string domain;
        std::string path;
        APP reader; // APP_ALL: none
    } cases[] = {
        {HOME, ADDRESS_BOOK, APP_CONTACT},
        {HOME, SMS_DB, APP_MESSAGE},
        {HOME, CALENDAR, APP_CALENDAR},
        {HOME, HISTORY, APP_SAFARI},
        {SAFARI, HISTORY, APP_SAFARI},
        {CAMERA, THUMBNAILS, APP_ITHMBS},
        {NOTES, "NoteStore.sqlite", APP_NOTE},
        {MQQ, "Documents/contents/QQ.db", APP_MQQ},
        {WCHAT, "Documents/MM.sqlite", APP_WCHAT},
        // A well-known path in a foreign domain, or a near miss of one, is
        // not that database; the thumbnail reader reads the 4031 file only.
        {"MediaDomain", SMS_DB, APP_ALL},
        {SAFARI, SMS_DB, APP_ALL},
        {CAMERA, HISTORY, APP_ALL},
        {HOME, "Library/SMS/old_sms.db", APP_ALL},
        {HOME, "library/sms/sms.db", APP_ALL},
        {HOME, "/" + SMS_DB, APP_ALL},
        {SAFARI, HISTORY + "-wal", APP_ALL},
        {CAMERA, "Media/PhotoData/Thumbnails/3303.ithmb", APP_ALL},
        {CAMERA, "Media/DCIM/100APPLE/IMG_0001.JPG", APP_ALL},
        // A name with a zero byte inside is no name a phone's file has: it
        // is not the file its first part names.
        {HOME, SMS_DB + std::string("\0.old", 5), APP_ALL},
        {NOTES, std::string("NoteStore.sqlite\0.old", 21), APP_ALL},
        {WCHAT, std::string("Documents/MM.sqlite\0", 20), APP_ALL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.domain + " " + c.path);
        ReaderFiles expected;
        if (c.reader != APP_ALL)
            expected.emplace_back(c.reader, files({{c.domain, c.path}}));
        testsupport::TempDir withDb;
        BackupBuilder(withDb.path()).file(c.domain, c.path, "").writeManifestDb();
        const auto fromDb = std::make_shared<backup>(withDb.path());
        fromDb->init_app();
        testsupport::TempDir withMbdb;
        BackupBuilder(withMbdb.path()).file(c.domain, c.path, "").writeManifestMbdb();
        const auto fromMbdb = std::make_shared<backup>(withMbdb.path());
        fromMbdb->init_app();

        // A readable Manifest.db also gives the QQ, notes and WeChat readers
        // without files.
        EXPECT_EQ(expected, readerFiles(fromDb, true));
        EXPECT_EQ(expected, readerFiles(fromMbdb, false));
    }
    EXPECT_TRUE(recorder.reports().empty());
}

// The log beside a well-known database is its reader's too, from both
// manifest kinds; a log of no database the backup holds, or of a file that is
// no database, makes no reader. Of several rows of the database, the one
// taken holds the reader's table when read with its log.
TEST_F(Discovery, BothManifestKindsHandAReaderItsDatabaseWithItsLog)
{
    testsupport::LoggedContent tablesInTheLog;
    tablesInTheLog.loggedPart = [](sqlite3 *db) {
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE message (text TEXT)", nullptr, nullptr, nullptr));
    };
    const testsupport::LoggedDatabase logged = testsupport::writeLogged(dir.path(), "sms.db", tablesInTheLog);
    const std::string LOG = "-wal";
    for (void (BackupBuilder::*write)() const : {&BackupBuilder::writeManifestDb, &BackupBuilder::writeManifestMbdb}) {
        testsupport::TempDir folder;
        BackupBuilder builder(folder.path());
        builder
            .rawFile(HOME, SMS_DB, std::string(40, '0'), testsupport::databaseBytes("CREATE TABLE message (text TEXT)"))
            .file(HOME, SMS_DB, testsupport::readFile(logged.path))
            .file(HOME, SMS_DB + LOG, testsupport::readFile(logged.walPath))
            .file(HOME, CALENDAR + LOG, "")
            .file(CAMERA, THUMBNAILS, "")
            .file(CAMERA, THUMBNAILS + LOG, "");
        (builder.*write)();
        const auto b = std::make_shared<backup>(folder.path());
        b->init_app();
        EXPECT_EQ((ReaderFiles{{APP_MESSAGE, files({{HOME, SMS_DB}, {HOME, SMS_DB + LOG}})},
                               {APP_ITHMBS, files({{CAMERA, THUMBNAILS}})}}),
                  readerFiles(b, true));
    }
}

// A phone's manifest lists each file once: further rows of a well-known file
// are left over or planted, and the first of them in fileID order may hold
// anything. One reader reads the file, from the row whose database opens and
// holds its table, else from the row its domain and path hash to, else from
// the first.
TEST_F(Discovery, OfSeveralRowsOfAWellKnownFileOneReaderTakesTheOneThatOpens)
{
    const std::string valid = testsupport::databaseBytes("CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT);");
    const std::string otherTable = testsupport::databaseBytes("CREATE TABLE other (x);");
    const std::string garbage(4096, 'x');
    const std::string hashed = BackupBuilder::fileId(HOME, SMS_DB);
    const std::string low(40, '1');
    const std::string high(40, 'f');
    struct Row {
        std::string fileID;
        std::string content;
        BackupBuilder::Storage storage;
    };
    const auto stored = BackupBuilder::Storage::Flat;
    struct Case {
        const char *name;
        std::vector<Row> rows; // in fileID order
        size_t taken;
    };
    const Case cases[] = {
        {"garbage first", {{low, garbage, stored}, {high, valid, stored}}, 1},
        {"the first opens", {{low, valid, stored}, {high, garbage, stored}}, 0},
        {"a database without its table first", {{low, otherTable, stored}, {high, valid, stored}}, 1},
        {"both open", {{low, valid, stored}, {hashed, valid, stored}}, 1},
        {"none opens", {{low, garbage, stored}, {hashed, garbage, stored}}, 1},
        {"the first is not stored", {{low, "", BackupBuilder::Storage::Missing}, {high, valid, stored}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        BackupBuilder builder(folder.path());
        for (const Row &row : c.rows)
            builder.rawFile(HOME, SMS_DB, row.fileID, row.content, row.storage);
        builder.writeManifestDb();
        const auto b = std::make_shared<backup>(folder.path());
        b->init_app();
        EXPECT_EQ((ReaderFiles{{APP_MESSAGE, {{c.rows[c.taken].fileID, SMS_DB}}}}), readerFiles(b, true));
    }
    testsupport::TempDir folder;
    BackupBuilder(folder.path()).file(HOME, SMS_DB, valid).file(HOME, SMS_DB, valid).writeManifestMbdb();
    const auto fromMbdb = std::make_shared<backup>(folder.path());
    fromMbdb->init_app();
    EXPECT_EQ((ReaderFiles{{APP_MESSAGE, files({{HOME, SMS_DB}})}}), readerFiles(fromMbdb, true));
    EXPECT_TRUE(recorder.reports().empty());
}

// The notes of a Manifest.db that names the note store in more than one row:
// a damaged copy first in fileID order, or a planted store whose name only
// begins with the store's, does not hide the phone's notes.
TEST_F(Discovery, TheNotesAreReadFromTheStoreThatOpensAtTheExactPath)
{
    const std::string NOTE_STORE = "NoteStore.sqlite";
    const auto store = [](const std::string &title) {
        return testsupport::databaseBytes(std::string(testsupport::NOTE_STORE_SCHEMA) +
                                          "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE1, ZTITLE1) VALUES (0, '" +
                                          title + "');");
    };
    struct Case {
        const char *name;
        std::string firstPath; // first in fileID order
        std::string firstContent;
    };
    const Case cases[] = {
        {"a damaged copy", NOTE_STORE, std::string(4096, 'x')},
        {"a planted store", NOTE_STORE + std::string("\0.old", 5), store("planted")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        BackupBuilder(folder.path())
            .rawFile(NOTES, c.firstPath, std::string(40, '1'), c.firstContent)
            .rawFile(NOTES, NOTE_STORE, std::string(40, '2'), store("phone"))
            .writeManifestDb();
        const auto b = std::make_shared<backup>(folder.path());
        b->init_app();
        for (const auto &reader : b->apps)
            if (backup::get_app_type(reader) == APP_NOTE)
                reader->seek("");
        catalogue->channel().set_notify_callback(recorder.callback());
        std::vector<NotesDataItem> notes;
        b->list_all_notes(notes);
        std::vector<std::string> titles;
        for (const NotesDataItem &note : notes)
            titles.push_back(note.title.toStdString());
        EXPECT_EQ(std::vector<std::string>{"phone"}, titles);
        for (const Report &report : caseRecorder.reports())
            EXPECT_NE(TYPE_ERROR, report.type) << report.msg;
    }
}

// A Manifest.mbdb holds a record for every file of the phone; the backup keeps
// only those a reader takes: the well-known files and their databases' logs,
// the domains read whole and the pictures the other-photo search looks at.
TEST_F(Discovery, ManifestMbdbKeepsOnlyTheRecordsAReaderTakes)
{
    const std::string OTHER_APP = "AppDomain-com.example.app";
    BackupBuilder builder(dir.path());
    builder.file(OTHER_APP, "Library/Preferences/com.example.app.plist", "")
        .file(OTHER_APP, "Library/Caches/picture.JPEG", "")
        .file(HOME, "Library/Preferences/com.apple.springboard.plist", "")
        .file(HOME, SMS_DB, "")
        .file(HOME, HISTORY, "")
        .file(SAFARI, HISTORY + "-wal", "")
        .file(HOME, SMS_DB + "-shm", "")
        .file(CAMERA, THUMBNAILS, "")
        .file(CAMERA, THUMBNAILS + "-wal", "")
        .file(CAMERA, "Media/PhotoData/Thumbnails/3303.ithmb", "")
        .file(CAMERA, "Media/DCIM/100APPLE/IMG_0001.JPG", "")
        .file(NOTES, "Accounts/a/Media/1/attachment.pdf", "")
        .file(MQQ, "Documents/contents/1/QQ.db", "")
        .file(WCHAT, "Documents/plain.dat", "")
        .writeManifestMbdb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();

    std::map<std::string, std::vector<std::string>> kept;
    for (const auto &domain : b->file_records)
        for (const mbdb_file_record &record : domain.second)
            kept[domain.first].push_back(record.path);
    EXPECT_EQ((std::map<std::string, std::vector<std::string>>{
                  {OTHER_APP, {"Library/Caches/picture.JPEG"}},
                  {HOME, {SMS_DB, HISTORY}},
                  {SAFARI, {HISTORY + "-wal"}},
                  {CAMERA, {THUMBNAILS, "Media/DCIM/100APPLE/IMG_0001.JPG"}},
                  {NOTES, {"Accounts/a/Media/1/attachment.pdf"}},
                  {MQQ, {"Documents/contents/1/QQ.db"}},
                  {WCHAT, {"Documents/plain.dat"}},
              }),
              kept);
    EXPECT_EQ((std::vector<APP>{APP_MESSAGE, APP_SAFARI, APP_ITHMBS, APP_NOTE, APP_MQQ, APP_WCHAT}), kinds(b));
}

// A Manifest.db whose Files table holds no row lists nothing to read, which
// is the manifest's failure, as a missing one is.
TEST_F(Discovery, AManifestDbWithoutRowsIsReportedEmpty)
{
    BackupBuilder(dir.path()).writeManifestDb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();
    b->init_app();
    EXPECT_TRUE(b->apps.empty());
    EXPECT_EQ((std::vector<Report>{{OP_MANIFEST, TYPE_ERROR, 0, "Manifest.db empty", ""}}), recorder.reports());
}

// A record that the file ends inside is left out, and the manifest is
// reported as read in part; a file that is no Manifest.mbdb is reported, once,
// as the reason nothing of the backup can be read.
TEST_F(Discovery, BadOrShortManifestMbdbGivesFewerRecords)
{
    const std::string record = BackupBuilder::mbdbRecord(HOME, SMS_DB);
    const std::string second = BackupBuilder::mbdbRecord(HOME, CALENDAR);
    const std::string withProperties = BackupBuilder::mbdbRecord(HOME, CALENDAR, 200);
    const std::string header("mbdb\x05\x00", 6);
    const char *const unreadable = "Manifest.mbdb read fail";
    const char *const empty = "Manifest.mbdb empty";
    const char *const inPart = "Manifest.mbdb read in part";
    struct Case {
        std::string bytes;
        size_t records;
        const char *failure;
    };
    const Case cases[] = {
        {header + record + second, 2, nullptr},
        {header + record + withProperties, 2, nullptr},
        // The file ends inside a record: in its fixed part, its path, its
        // properties.
        {header + record + second.substr(0, second.size() - 1), 1, inPart},
        {header + record + second.substr(0, HOME.size() + 5), 1, inPart},
        {header + record + withProperties.substr(0, withProperties.size() - 3), 1, inPart},
        {header + record.substr(0, record.size() - 1), 0, inPart},
        // No record at all: a Manifest.mbdb that lists nothing.
        {header, 0, empty},
        {header + std::string(4096, '\0'), 0, empty},
        // Records of files no reader takes: the backup holds nothing to read.
        {header + BackupBuilder::mbdbRecord("AppDomain-com.example.app", "Library/Preferences/a.plist"), 0, nullptr},
        {std::string("mbdb\x05\x01", 6) + record, 0, unreadable},
        {std::string("mbdb\x04\x00", 6) + record, 0, unreadable},
        {std::string("mbdb\x05", 5), 0, unreadable},
        {"", 0, unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes");
        testsupport::writeFile(dir.file("Manifest.mbdb"), c.bytes);
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        const auto b = std::make_shared<backup>(dir.path());
        b->init_app();
        b->init_app();
        catalogue->channel().set_notify_callback(recorder.callback());
        const size_t records = b->file_records.count(HOME) ? b->file_records.at(HOME).size() : 0;
        EXPECT_EQ(c.records, records);
        EXPECT_EQ(c.records, b->apps.size());
        std::vector<Report> expected;
        if (c.failure)
            expected.push_back({OP_MANIFEST, TYPE_ERROR, 0, c.failure, ""});
        EXPECT_EQ(expected, caseRecorder.reports());
    }
}

// A record's property count is one unsigned byte: whatever a record holds,
// up to 255 properties, the records after it are read.
TEST_F(Discovery, ARecordOfManyPropertiesHidesNoRecordAfterIt)
{
    const std::string MM = "Documents/MM.sqlite";
    for (unsigned properties : {127u, 128u, 200u, 255u}) {
        SCOPED_TRACE(std::to_string(properties) + " properties");
        testsupport::TempDir folder;
        BackupBuilder(folder.path())
            .file(WCHAT, MM, "")
            .mbdbProperties(properties)
            .file(HOME, ADDRESS_BOOK, "")
            .file(HOME, SMS_DB, "")
            .file(HOME, CALENDAR, "")
            .file(CAMERA, THUMBNAILS, "")
            .file(SAFARI, HISTORY, "")
            .file(NOTES, "NoteStore.sqlite", "")
            .file(MQQ, "Documents/contents/QQ.db", "")
            .writeManifestMbdb();
        const auto b = std::make_shared<backup>(folder.path());
        b->init_app();

        EXPECT_EQ((ReaderFiles{{APP_CONTACT, files({{HOME, ADDRESS_BOOK}})},
                               {APP_MESSAGE, files({{HOME, SMS_DB}})},
                               {APP_CALENDAR, files({{HOME, CALENDAR}})},
                               {APP_ITHMBS, files({{CAMERA, THUMBNAILS}})},
                               {APP_SAFARI, files({{SAFARI, HISTORY}})},
                               {APP_NOTE, files({{NOTES, "NoteStore.sqlite"}})},
                               {APP_MQQ, files({{MQQ, "Documents/contents/QQ.db"}})},
                               {APP_WCHAT, files({{WCHAT, MM}})}}),
                  readerFiles(b, false));
        std::vector<std::pair<std::string, std::string>> expected;
        for (unsigned i = 0; i < properties; ++i)
            expected.emplace_back(BackupBuilder::mbdbPropertyName(i), BackupBuilder::mbdbPropertyValue(i));
        const mbdb_file_record many = b->file_records.at(WCHAT).front();
        EXPECT_EQ(int(properties), many.property_count);
        EXPECT_TRUE(expected == many.properties) << many.properties.size() << " properties read";
    }
    EXPECT_TRUE(recorder.reports().empty());
}

// Resident memory of this process as the kernel counts it, in KiB: field
// "VmRSS" now, "VmHWM" its peak since the last reset_peak().
long status_kib(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST_F(Discovery, AManifestMbdbOfZerosIsNoListOfEmptyRecords)
{
    // Zeros read as records of five empty fields and 40 zero bytes, 50 bytes
    // each: a sparse file of 256 MiB holds five million of them and takes no
    // room on the disk.
    const off_t SPARSE_SIZE = off_t(256) << 20;
    const long MEMORY_BOUND_KIB = 16 * 1024;
    const std::string record = BackupBuilder::mbdbRecord(HOME, SMS_DB);
    testsupport::writeFile(dir.file("Manifest.mbdb"), std::string("mbdb\x05\x00", 6) + record);
    ASSERT_EQ(0, ::truncate(dir.file("Manifest.mbdb").c_str(), SPARSE_SIZE));

    const auto b = std::make_shared<backup>(dir.path());
    reset_peak();
    const long before = status_kib("VmRSS");
    b->init_app();
    const long grown = status_kib("VmHWM") - before;

    ASSERT_GE(before, 0);
    EXPECT_LT(grown, MEMORY_BOUND_KIB) << "KiB more at the peak";
    ASSERT_EQ(1u, b->file_records.size());
    EXPECT_EQ(1u, b->file_records.at(HOME).size());
    EXPECT_EQ((std::vector<APP>{APP_MESSAGE}), kinds(b));
}

TEST_F(Discovery, ManifestMbdbTextsAreBytesNotUtf8)
{
    const std::string domain = "AppDomain-\xff\xfe";
    const std::string path = "Media/\xc3(\x80.JPG";
    BackupBuilder(dir.path()).file(domain, path, "").writeManifestMbdb();
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();
    ASSERT_EQ(1u, b->file_records.count(domain));
    const mbdb_file_record &record = b->file_records.at(domain).front();
    EXPECT_EQ(path, record.path);
    EXPECT_EQ(BackupBuilder::fileId(domain, path), record.file_id);
}

TEST(MbdbFields, StringsAndDataFollowTheirLengthRule)
{
    struct Case {
        std::string bytes;
        std::string string;
        std::string data;
        std::streamoff consumed;
    };
    const Case cases[] = {
        {std::string("\xff\xff" "ab", 4), "", "", 2},
        {std::string("\x00\x03" "ab\x00", 5), "ab", "616200", 5},
        {std::string("\x00\x03" "AB\n", 5), "AB\n", "41420A", 5},
        {std::string("\x00\x04" "AB\x7f ", 6), "AB\x7f ", "AB\x7f ", 6},
        {std::string("\x00\x00", 2), "", "", 2},
    };
    for (const Case &c : cases) {
        std::istringstream forString(c.bytes);
        EXPECT_EQ(c.string, backup::read_mbdb_string(forString));
        EXPECT_EQ(c.consumed, forString.tellg());
        std::istringstream forData(c.bytes);
        EXPECT_EQ(c.data, backup::read_mbdb_data(forData));
    }
    std::istringstream truncated(std::string("\x00\x05" "ab", 4));
    EXPECT_EQ("", backup::read_mbdb_string(truncated));
    EXPECT_TRUE(truncated.fail());
}

std::string field(const std::string &bytes)
{
    return std::string{char(bytes.size() >> 8), char(bytes.size() & 0xff)} + bytes;
}

// Kept bytes are made whole on request only; what they must be, the rest of
// one record after its path, is told: not a byte short, none left over.
TEST(MbdbRecords, KeptBytesThatDoNotReadWholeAreTold)
{
    const std::string record = BackupBuilder::mbdbRecord(HOME, SMS_DB, 2);
    const std::string rest = record.substr(field(HOME).size() + field(SMS_DB).size());
    // Both properties take as many bytes.
    const size_t properties =
        2 * (field(BackupBuilder::mbdbPropertyName(0)).size() + field(BackupBuilder::mbdbPropertyValue(0)).size());
    const struct {
        std::string kept;
        bool whole;
    } cases[] = {
        {rest, true},
        {rest.substr(0, rest.size() - 1), false},
        {rest.substr(0, rest.size() - properties - 1), false},
        {rest + '\0', false},
    };
    mbdb_domain_records records(HOME);
    for (const auto &c : cases)
        records.add(SMS_DB, c.kept);
    size_t i = 0;
    for (const mbdb_record_view &view : records.views()) {
        EXPECT_EQ(cases[i].whole, view.reads_whole()) << cases[i].kept.size() << " bytes";
        ++i;
    }
}

TEST_F(Discovery, RecordsKeepTheirFixedPartAndProperties)
{
    std::string fixed;
    for (int i = 0; i < 38; ++i)
        fixed += char(i);
    const std::string common = field(HOME) + field(SMS_DB) + field("link") + field("\x01\x02") + field("key");
    std::string withProperties = common + fixed + "\x07\x02";
    withProperties += field("name") + field("value") + field("bin") + field(std::string("\x00\xff", 2));
    testsupport::writeFile(dir.file("Manifest.mbdb"), std::string("mbdb\x05\x00", 6) + withProperties);

    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();
    const auto &records = b->file_records.at(HOME);
    ASSERT_EQ(1u, records.size());
    const mbdb_file_record &first = records[0];
    EXPECT_EQ("link", first.link_target);
    EXPECT_EQ("0102", first.data_hash);
    EXPECT_EQ("key", first.encryption_key);
    EXPECT_EQ("0001 02030405 06070809 0A0B0C0D 0E0F1011 12131415 16171819 1A1B1C1D 1E1F202122232425 07 02",
              first.attributes);
    EXPECT_EQ(7, first.flag);
    EXPECT_EQ(2, first.property_count);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"name", "value"}, {"bin", "00FF"}}),
              first.properties);
}

// The records of the domains that readers take, each with its own bytes,
// their paths sharing folders or not, their domains alternating: each keeps
// its own path, its fileID (the SHA-1 of domain, "-" and path) and the rest
// of its fields, and the readers of whole domains take them all.
TEST_F(Discovery, KeptRecordsKeepTheirOwnPathsFileIdsAndFields)
{
    const std::pair<std::string, std::string> names[] = {
        {WCHAT, ""},
        {WCHAT, "Documents"},
        {CAMERA, "Media/DCIM/100APPLE/IMG_0001.JPG"},
        {WCHAT, "Documents/"},
        {WCHAT, "Documents/a/1.pic"},
        {NOTES, "Accounts/a/Media/1/IMG_1.jpeg"},
        {CAMERA, "Media/DCIM/100APPLE/IMG_0002.JPG"},
        {WCHAT, "Documents/a/2.pic"},
        {WCHAT, "Documents/a"},
        {WCHAT, "/"},
        {WCHAT, "Documents//a/3.pic"},
        {CAMERA, "Media/DCIM/101APPLE/IMG_0001.JPG"},
        {NOTES, "Accounts/a/Media/2/IMG_1.jpeg"},
    };
    const int FIXED_BEFORE_FLAG = 38;
    std::string bytes("mbdb\x05\x00", 6);
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string n = std::to_string(i);
        bytes += field(names[i].first) + field(names[i].second) + field("link" + n) + field("hash" + n) +
                 field("") + std::string(FIXED_BEFORE_FLAG, char(i)) + char(i) + '\x01' + field("n") + field(n);
    }
    testsupport::writeFile(dir.file("Manifest.mbdb"), bytes);
    const auto b = std::make_shared<backup>(dir.path());
    b->init_app();

    std::map<std::string, size_t> seen;
    std::map<std::string, std::map<std::string, std::string>> domainFiles;
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string &domain = names[i].first;
        const std::string &path = names[i].second;
        SCOPED_TRACE(domain + " " + path);
        const std::string n = std::to_string(i);
        ASSERT_LT(seen[domain], b->file_records.at(domain).size());
        const mbdb_file_record record = b->file_records.at(domain)[seen[domain]++];
        EXPECT_EQ(domain, record.domain);
        EXPECT_EQ(path, record.path);
        EXPECT_EQ(BackupBuilder::fileId(domain, path), record.file_id);
        EXPECT_EQ("link" + n, record.link_target);
        EXPECT_EQ("hash" + n, record.data_hash);
        EXPECT_EQ(int(i), record.flag);
        EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"n", n}}), record.properties);
        domainFiles[domain][record.file_id] = path;
    }
    for (const auto &domain : b->file_records)
        EXPECT_EQ(seen[domain.first], domain.second.size()) << domain.first;
    EXPECT_EQ((ReaderFiles{{APP_NOTE, domainFiles[NOTES]}, {APP_WCHAT, domainFiles[WCHAT]}}), readerFiles(b, true));
}

// The account listing on the user-interface thread and the scan thread may
// both find a backup without readers.
TEST_F(Discovery, ConcurrentDiscoveryBuildsOneSetOfReaders)
{
    BackupBuilder builder(dir.path());
    for (int i = 0; i < 200; ++i)
        builder.file(WCHAT, "Documents/file" + std::to_string(i), "");
    builder.file(HOME, SMS_DB, "").writeManifestMbdb();
    for (int round = 0; round < 20; ++round) {
        const auto b = std::make_shared<backup>(dir.path());
        std::map<std::string, wchat_account_info> accounts;
        std::thread listing([&] { b->list_wchat_info(accounts); });
        b->init_app();
        listing.join();
        ASSERT_EQ((std::vector<APP>{APP_MESSAGE, APP_WCHAT}), kinds(b));
        EXPECT_EQ(200u, b->file_records.at(WCHAT).size());
    }
}

} // namespace
