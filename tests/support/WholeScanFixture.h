#ifndef LOOMFIX_TESTS_WHOLESCANFIXTURE_H
#define LOOMFIX_TESTS_WHOLESCANFIXTURE_H

#include <string>

#include "BackupBuilder.h"

namespace testsupport {

// A 16 x 12 picture encoded in the given Qt image format ("PNG", "JPEG", ...).
std::string imageBytes(const char *format);

// A backup in folder with data for every reader, its manifest not yet
// written. Files in this order:
//   HomeDomain Library/AddressBook/AddressBook.sqlitedb: 张三 (live, phone
//     13800138000) and Wang Wu (deleted, phone 13900139000);
//   HomeDomain Library/SMS/sms.db: conversationsContent();
//   AppDomain-com.apple.mobilesafari Library/Safari/History.db: one visit of
//     "Example" https://example.org/ at Apple time 600000000;
//   HomeDomain Library/Calendar/Calendar.sqlitedb: the event "Dentist"
//     ("Bring the card", 600000000 to 600003600, changed 599990000.5) and the
//     reminder "Buy milk" ("2 litres", made 600000100, done 600007300);
//   CameraRollDomain Media/PhotoData/Thumbnails/4031.ithmb: one frame in use;
//   AppDomainGroup-group.com.apple.notes NoteStore.sqlite: the note
//     "Shopping" ("Milk, eggs", made 600000000) and the media object MEDIA-A,
//     whose file Accounts/ACC/Media/MEDIA-A/Recording.m4a follows;
//   MediaDomain Media/DCIM/100APPLE/IMG_0001.PNG: a picture;
//   AppDomain-com.tencent.mqq Documents/QQ.db and AppDomain-com.tencent.xin
//     Documents/MM.sqlite and Documents/pic.png (a picture).
BackupBuilder wholeBackup(const std::string &folder);

// The size of a generated backup, small by default.
struct BackupShape {
    unsigned messages = 1000;  // sampleSmsContent's history; a fifth deleted
    unsigned contacts = 100;   // one in 25 deleted
    unsigned notes = 100;      // one in 10 with an attached recording
    unsigned visits = 100;     // Safari visits of visits / 5 pages
    unsigned events = 20;      // and a quarter as many reminders
    unsigned pictures = 10;    // JPEGs of the camera roll, 20 distinct ones
    unsigned pictureWidth = 64; // and 3 / 4 as high
};

// A backup of that shape in folder, as phones of iOS 11 and later write it
// (Manifest.db, files in two-level folders), its manifest written: the
// address book, sms.db, the note store with its recordings, the Safari
// history, the calendar, a thumbnail file and the pictures.
void writeShapedBackup(const std::string &folder, const BackupShape &shape);

} // namespace testsupport

#endif
