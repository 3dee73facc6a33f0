#include "WholeScanFixture.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "ContactsFixtures.h"
#include "MessagesFixtures.h"
#include "ReaderFixtures.h"
#include "ThumbnailFixtures.h"

namespace testsupport {

namespace {

const char *const HOME = "HomeDomain";
const char *const NOTES = "AppDomainGroup-group.com.apple.notes";

const char *const VISIT = "INSERT INTO history_items (id, url) VALUES (1, 'https://example.org/');"
                          "INSERT INTO history_visits (history_item, visit_time, title) VALUES"
                          " (1, 600000000, 'Example');";

const char *const CALENDAR_ITEMS =
    "INSERT INTO CalendarItem (summary, description, start_date, end_date, creation_date, last_modified,"
    " completion_date) VALUES"
    " ('Dentist', 'Bring the card', 600000000, 600003600, NULL, 599990000.5, NULL),"
    " ('Buy milk', '2 litres', NULL, NULL, 600000100, 600000100, 600007300);";

const char *const NOTE_OBJECTS =
    "INSERT INTO ZICCLOUDSYNCINGOBJECT (ZCREATIONDATE, ZCREATIONDATE1, ZIDENTIFIER, ZSNIPPET, ZTITLE1) VALUES"
    " (NULL, 600000000, 'NOTE-1', 'Milk, eggs', 'Shopping'),"
    " (NULL, NULL, 'MEDIA-A', NULL, NULL);";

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
                                {2, {{"First", "Wang"}, {"Last", "Wu"}, {"Phone", "13900139000 a b c"}}, true}}))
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

} // namespace testsupport
