#include "WholeScanFixture.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "AddressBookFixture.h"
#include "ContactsFixtures.h"
#include "MessagesFixtures.h"
#include "ReaderFixtures.h"
#include "SmsFixture.h"
#include "ThumbnailFixtures.h"

namespace testsupport {

namespace {

const char *const HOME = "HomeDomain";
const char *const NOTES = "AppDomainGroup-group.com.apple.notes";

const char *const VISIT = "INSERT INTO history_items (id, url) VALUES (1, 'https://example.org/');"
                          "INSERT INTO history_visits (history_item, visit_time, title) VALUES"
                          " (1, 600000000, '明天天气预报');";

const char *const CALENDAR_ITEMS =
    "INSERT INTO CalendarItem (summary, description, start_date, end_date, creation_date, last_modified,"
    " completion_date) VALUES"
    " ('看牙医', '带上医保卡', 600000000, 600003600, NULL, 599990000.5, NULL),"
    " ('买牛奶', '两盒', NULL, NULL, 600000100, 600000100, 600007300);";

const char *const NOTE_OBJECTS =
    "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE, ZCREATIONDATE1, ZIDENTIFIER, ZSNIPPET, ZTITLE1) VALUES"
    " (NULL, 600000000, 'NOTE-1', '牛奶、鸡蛋', '购物清单'),"
    " (NULL, NULL, 'MEDIA-A', NULL, NULL);";

const unsigned PAGE_SIZE = 4096;
const unsigned DELETED_CONTACT_EVERY = 25;
const unsigned RECORDING_EVERY = 10;
const unsigned VISITS_PER_PAGE = 5;
const unsigned EVENTS_PER_REMINDER = 4;
const unsigned DISTINCT_PICTURES = 20;
const unsigned PICTURES_PER_FOLDER = 1000;

// "WITH RECURSIVE n(i) ..." counting 1 to count, for generated rows.
std::string numbers(unsigned count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 WHERE " + std::to_string(count) +
           " > 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") ";
}

// Latin and Chinese names, a mobile number in the forms the phone indexes,
// an e-mail address for every other contact.
void writeAddressBook(const std::string &path, unsigned contacts)
{
    static const char *const FIRST[] = {"Anna", "Li", "伟", "Tom", "芳", "Maria", "Jun", "秀英"};
    static const char *const LAST[] = {"Smith", "王", "Chen", "李", "Garcia", "张", "Müller", "Wang"};
    AddressBookFixture book(path, PAGE_SIZE);
    book.exec("BEGIN");
    for (unsigned i = 1; i <= contacts; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "139%08u", i);
        const std::string digits = number;
        std::map<std::string, std::string> columns{
            {"First", std::string(FIRST[i % 8]) + std::to_string(i)},
            {"Last", LAST[(i / 8) % 8]},
            {"Phone", digits + " " + digits.substr(0, 3) + " " + digits.substr(3, 4) + " " + digits.substr(7)}};
        if (i % 2 == 0)
            columns["Email"] = "person" + std::to_string(i) + "@example.org";
        if (i % 7 == 0)
            columns["Organization"] = "Company " + std::to_string(i % 100);
        book.add(i, columns);
    }
    for (unsigned i = DELETED_CONTACT_EVERY; i <= contacts; i += DELETED_CONTACT_EVERY)
        book.remove(i);
    book.exec("COMMIT");
}

std::string historySql(unsigned visits)
{
    const unsigned pageCount = std::max(1u, visits / VISITS_PER_PAGE);
    const std::string pages = std::to_string(pageCount);
    return std::string(HISTORY_DB_SCHEMA) + numbers(pageCount) +
           "INSERT INTO history_items (id, url) SELECT i, printf('https://site%d.example.org/articles/%d.html', i % "
           "500, i) FROM n;" +
           numbers(visits) +
           "INSERT INTO history_visits (history_item, visit_time, title) SELECT 1 + i % " + pages +
           ", 600000000 + i * 37.25, CASE WHEN i % 10 = 0 THEN NULL ELSE printf('Article %d of site %d', i % " +
           pages + ", i % 500) END FROM n;";
}

// Notes, and after them the media objects of every tenth note.
std::string noteStoreSql(unsigned notes)
{
    return std::string(NOTE_STORE_SCHEMA) + numbers(notes) +
           "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE, ZCREATIONDATE1, ZIDENTIFIER, ZSNIPPET, ZTITLE1) "
           "SELECT NULL, 600000000 + i * 3600, printf('NOTE-%06d', i), printf('Milk, eggs, bread and %d other "
           "things to remember before the weekend', i), printf('Note %d', i) FROM n;" +
           numbers(notes / RECORDING_EVERY) +
           "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZIDENTIFIER) SELECT printf('MEDIA-%06d', i) FROM n;";
}

std::string calendarSql(unsigned events)
{
    return std::string(CALENDAR_DB_SCHEMA) + numbers(events) +
           "INSERT INTO CalendarItem (summary, description, start_date, end_date, last_modified) SELECT "
           "printf('Meeting %d', i), printf('Room %d, bring the slides', i % 40), 600000000 + i * 86400, "
           "600003600 + i * 86400, 599990000.5 + i FROM n;" +
           numbers(events / EVENTS_PER_REMINDER) +
           "INSERT INTO CalendarItem (summary, description, creation_date, last_modified, completion_date) SELECT "
           "printf('Reminder %d', i), 'Do it', 600000100 + i * 600, 600000100 + i * 600, CASE WHEN i % 2 = 0 "
           "THEN 600007300 + i * 600 END FROM n;";
}

// A smooth picture with some grain, so that it compresses as photos do.
std::string jpegBytes(unsigned width, unsigned seed)
{
    QImage image(int(width), int(width * 3 / 4), QImage::Format_RGB32);
    unsigned grain = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            grain = grain * 1103515245u + 12345u;
            const int noise = int((grain >> 16) % 24);
            const int red = (x + int(seed) * 13 + noise) % 256;
            image.setPixel(x, y, qRgb(red, (y + noise) % 256, (x * y / 64 + noise) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG"));
    return bytes.toStdString();
}

std::string picturePath(unsigned i)
{
    char path[64];
    std::snprintf(path, sizeof path, "Media/DCIM/%uAPPLE/IMG_%04u.JPG", 100 + i / PICTURES_PER_FOLDER, i % 10000);
    return path;
}

} // namespace

std::string imageBytes(const char *format)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

BackupBuilder wholeBackup(const std::string &folder)
{
    BackupBuilder builder(folder);
    builder.info("iPhone", "F2LX", 600000000)
        .file(HOME, "Library/AddressBook/AddressBook.sqlitedb",
              addressBookBytes({{1, {{"DisplayName", "张三"}, {"Phone", "13800138000 a b c"}}, false},
                                {2, {{"First", "五"}, {"Last", "王"}, {"Phone", "13900139000 a b c"}}, true}}))
        .file(HOME, "Library/SMS/sms.db", smsDbBytes(conversationsContent()), BackupBuilder::Storage::TwoLevel)
        .file("AppDomain-com.apple.mobilesafari", "Library/Safari/History.db",
              databaseBytes(std::string(HISTORY_DB_SCHEMA) + VISIT))
        .file(HOME, "Library/Calendar/Calendar.sqlitedb", databaseBytes(std::string(CALENDAR_DB_SCHEMA) + CALENDAR_ITEMS))
        .file("CameraRollDomain", "Media/PhotoData/Thumbnails/4031.ithmb", thumbnails4031({true}))
        .file(NOTES, "NoteStore.sqlite", databaseBytes(std::string(NOTE_STORE_SCHEMA) + NOTE_OBJECTS))
        .file(NOTES, "Accounts/ACC/Media/MEDIA-A/Recording.m4a", "m4a audio")
        .file("MediaDomain", "Media/DCIM/100APPLE/IMG_0001.PNG", imageBytes("PNG"))
        .file("AppDomain-com.tencent.mqq", "Documents/QQ.db", "qq")
        .file("AppDomain-com.tencent.xin", "Documents/MM.sqlite", "wechat")
        .file("AppDomain-com.tencent.xin", "Documents/pic.png", imageBytes("PNG"));
    return builder;
}

void writeShapedBackup(const std::string &folder, const BackupShape &shape)
{
    using Storage = BackupBuilder::Storage;
    BackupBuilder builder(folder);
    builder.info("iPhone", "F2LX", 600000000, BackupBuilder::PlistFormat::Binary);
    // The large databases are written in place, not through a copy in memory.
    builder.file(HOME, "Library/AddressBook/AddressBook.sqlitedb", "", Storage::TwoLevel);
    writeAddressBook(builder.storedPath(builder.entries().back()), shape.contacts);
    builder.file(HOME, "Library/SMS/sms.db", "", Storage::TwoLevel);
    writeSmsDb(builder.storedPath(builder.entries().back()),
               sampleSmsContent(SmsDateStyle::Nanoseconds, shape.messages));
    builder.file(NOTES, "NoteStore.sqlite", databaseBytes(noteStoreSql(shape.notes)), Storage::TwoLevel);
    for (unsigned i = 1; i <= shape.notes / RECORDING_EVERY; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "Accounts/ACC/Media/MEDIA-%06u/Recording.m4a", i);
        builder.file(NOTES, path, "m4a audio " + std::to_string(i), Storage::TwoLevel);
    }
    builder.file("AppDomain-com.apple.mobilesafari", "Library/Safari/History.db",
                 databaseBytes(historySql(shape.visits)), Storage::TwoLevel);
    builder.file(HOME, "Library/Calendar/Calendar.sqlitedb", databaseBytes(calendarSql(shape.events)),
                 Storage::TwoLevel);
    builder.file("CameraRollDomain", "Media/PhotoData/Thumbnails/4031.ithmb",
                 thumbnails4031(std::vector<bool>(DISTINCT_PICTURES, true)), Storage::TwoLevel);
    std::vector<std::string> pictures;
    for (unsigned i = 0; i < std::min(shape.pictures, DISTINCT_PICTURES); ++i)
        pictures.push_back(jpegBytes(shape.pictureWidth, i));
    for (unsigned i = 0; i < shape.pictures; ++i)
        builder.file("CameraRollDomain", picturePath(i), pictures[i % DISTINCT_PICTURES], Storage::TwoLevel);
    builder.writeManifestDb();
}

} // namespace testsupport
