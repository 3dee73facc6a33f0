#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QDateTime>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "BackupBuilder.h"
#include "RecordingTest.h"
#include "ReaderFixtures.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "backup.h"
#include "backup_manage.h"
#include "despatch.h"

namespace {

using commom::details::APP_ALL;
using commom::details::APP_SAFARI;
using commom::details::backup;
using commom::details::backup_manage;
using commom::utils::singleton;
using testsupport::BackupBuilder;
using testsupport::Report;
using testsupport::ReportRecorder;
using namespace commom::details;

TEST(Catalogue, IsOneObjectForEveryCaller)
{
    EXPECT_EQ(singleton<backup_manage>::instance_ptr().get(), singleton<backup_manage>::instance_ptr().get());
}

TEST(Catalogue, FindsStoredFilesOnlyByTheirFileId)
{
    testsupport::TempDir dir;
    const std::string flat(40, 'a');
    const std::string nested(40, 'b');
    const std::string both(40, 'c');
    const std::string folderOnly(40, 'd');
    ::mkdir(dir.file("bb").c_str(), 0755);
    ::mkdir(dir.file("cc").c_str(), 0755);
    ::mkdir(dir.file(folderOnly).c_str(), 0755);
    testsupport::writeFile(dir.file(flat), "flat");
    testsupport::writeFile(dir.file("bb/" + nested), "nested");
    testsupport::writeFile(dir.file(both), "flat");
    testsupport::writeFile(dir.file("cc/" + both), "nested");
    // Files outside the backup folder that a path-like fileID would reach.
    testsupport::writeFile(dir.file("bb/outside"), "x");
    testsupport::writeFile(dir.file("Info.plist"), "x");

    struct Case {
        std::string fileID;
        std::string absolute; // "" when it must not resolve
        std::string relative;
    };
    const Case cases[] = {
        {flat, dir.file(flat), flat},
        {nested, dir.file("bb/" + nested), "bb/" + nested},
        {both, dir.file(both), both},
        {std::string(40, 'e'), "", ""},
        {folderOnly, "", ""},
        {"Info.plist", "", ""},
        {"bb/outside", "", ""},
        {"../" + dir.path().substr(dir.path().rfind('/') + 1) + "/Info.plist", "", ""},
        {"bb/" + nested.substr(0, 37), "", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.absolute, backup_manage::get_file_path(dir.path(), c.fileID, false)) << c.fileID;
        EXPECT_EQ(c.relative, backup_manage::get_file_path(dir.path(), c.fileID, true)) << c.fileID;
    }
}

using Channel = RecordingTest;

TEST_F(Channel, MirrorsCategoryProgressStartAndEndOnTheWholeScan)
{
    struct Case {
        uint32_t operation;
        uint32_t type;
        bool mirrored;
    };
    const Case cases[] = {
        {OP_SMS, TYPE_STARTED, true},
        {OP_ITHMB, TYPE_PROGRESS, true},
        {OP_WCHAT_ATTACH, TYPE_FINISHED, true},
        {OP_LAST + 1, TYPE_STARTED, true},
        {OP_SMS, TYPE_ERROR, false},
        {OP_MQQ, TYPE_MESSAGE, false},
        {OP_DEVICE_BACKUP, TYPE_PROGRESS, false},
        {OP_DEVICE_BACKUP, TYPE_FINISHED, false},
        {OP_WCHAT_FRIEND_HEADIMG, TYPE_FINISHED, false},
        {OP_MQQ_FRIEND_HEADIMG, TYPE_MESSAGE, false},
        {OP_SCAN, TYPE_STARTED, false},
        {OP_SCAN, TYPE_PROGRESS, false},
        {OP_WCHAT_HEADIMG, TYPE_FINISHED, false},
        {OP_MQQ_HEADIMG, TYPE_FINISHED, false},
        {OP_WCHAT_PROGRESS, TYPE_PROGRESS, false},
    };
    for (const Case &c : cases) {
        ReportRecorder one;
        catalogue->channel().set_notify_callback(one.callback());
        catalogue->despatch(c.operation, c.type, "sms.db not exsit", "wxid", 42.5);
        const Report own{int(c.operation), int(c.type), 42.5, "sms.db not exsit", "wxid"};
        std::vector<Report> expected{own};
        if (c.mirrored)
            expected.insert(expected.begin(), Report{OP_SCAN, TYPE_PROGRESS, 42.5, "sms.db not exsit", "wxid"});
        EXPECT_EQ(expected, one.reports()) << c.operation << "/" << c.type;
    }
}

TEST_F(Channel, CarriesEmptyTextsUnchanged)
{
    catalogue->despatch(OP_SAFARI, TYPE_STARTED, "", "", 0);
    EXPECT_EQ((std::vector<Report>{{OP_SCAN, TYPE_PROGRESS, 0, "", ""}, {OP_SAFARI, TYPE_STARTED, 0, "", ""}}),
              recorder.reports());
}

TEST_F(Channel, DropsReportsWhileNoReceiverIsStored)
{
    catalogue->channel().set_notify_callback(nullptr);
    catalogue->despatch(OP_SMS, TYPE_STARTED, "", "", 0);
    EXPECT_TRUE(recorder.reports().empty());
}

// The exiting flag is never lowered again, so it is raised in a child process.
TEST(ChannelDeathTest, FallsSilentOnceTheApplicationExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ReportRecorder recorder;
            const auto catalogue = singleton<backup_manage>::instance_ptr();
            catalogue->channel().set_notify_callback(recorder.callback());
            catalogue->channel().set_exiting(true);
            for (despatch_operation operation : {OP_DEVICE_BACKUP, OP_SMS, OP_SCAN})
                catalogue->despatch(operation, TYPE_ERROR, "text", "", 0);
            std::exit(recorder.reports().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// 2016-12-31T20:00:00Z in seconds since 2001-01-01 00:00:00 UTC.
const int32_t NEW_YEARS_EVE = 504907200;

std::string plistXml(const std::string &dictBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           dictBody + "</dict></plist>\n";
}

// Runs the test under the POSIX time zone tz and restores the previous one.
class TimeZone {
public:
    explicit TimeZone(const char *tz)
    {
        const char *old = std::getenv("TZ");
        hadOld = old != nullptr;
        if (hadOld)
            previous = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (hadOld)
            ::setenv("TZ", previous.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool hadOld = false;
    std::string previous;
};

std::string modificationTime(const std::string &path, time_t when)
{
    const struct utimbuf times = {when, when};
    EXPECT_EQ(0, ::utime(path.c_str(), &times));
    return QDateTime::fromSecsSinceEpoch(when).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

TEST(InfoPlist, DateIsShownEightHoursAfterUtcInAnyZoneWithoutDaylightSaving)
{
    testsupport::TempDir dir;
    for (const auto format : {BackupBuilder::PlistFormat::Xml, BackupBuilder::PlistFormat::Binary}) {
        BackupBuilder(dir.path()).info("张三的 iPhone", "F2LXK0ABHG7F", NEW_YEARS_EVE, format);
        for (const char *zone : {"UTC0", "XST-5:30", "YST10"}) {
            TimeZone tz(zone);
            const auto detail = backup_manage::search_backup_details(dir.file("Info.plist"));
            ASSERT_TRUE(detail) << zone << " " << int(format);
            EXPECT_EQ("张三的 iPhone", detail->device_name);
            EXPECT_EQ("2017-01-01 04:00:00", detail->last_backup_date) << zone << " " << int(format);
            EXPECT_EQ("F2LXK0ABHG7F", detail->serial_number);
        }
    }
}

TEST(InfoPlist, DateIsShownEightHoursAfterUtcWhateverTheZoneAndItsSummerTime)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Info.plist");
    const struct {
        const char *plistDate;
        const char *shown;
    } dates[] = {
        {"2017-07-01T14:30:00Z", "2017-07-01 22:30:00"}, // northern summer
        {"2017-01-15T14:30:00Z", "2017-01-15 22:30:00"}, // southern summer
        {"2017-03-12T07:30:00Z", "2017-03-12 15:30:00"}, // New York's clocks go forward
    };
    const char *const zones[] = {"EST5EDT,M3.2.0,M11.1.0", "GMT0BST,M3.5.0/1,M10.5.0", "CST-8",
                                 "AEST-10AEDT,M10.1.0,M4.1.0/3", "UTC0"};
    for (const auto &date : dates) {
        testsupport::writeFile(path, plistXml(std::string("<key>Last Backup Date</key><date>") + date.plistDate +
                                              "</date>"));
        for (const char *zone : zones) {
            testsupport::ScopedTimeZone tz(zone);
            const auto detail = backup_manage::search_backup_details(path);
            ASSERT_TRUE(detail) << zone;
            EXPECT_EQ(date.shown, detail->last_backup_date) << date.plistDate << " in " << zone;
        }
    }
}

TEST(InfoPlist, ReadsKeysByTheirTextOnTheTopTwoLevels)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Info.plist");
    TimeZone tz("UTC0");
    struct Case {
        const char *what;
        std::string body;
        backup_detail expected; // an empty date stands for the file's own time
    };
    const Case cases[] = {
        {"a key's text as a value takes the element after it",
         "<key>Product</key><string>Serial Number</string><key>X</key><string>ABC</string>",
         {"", "", "X"}},
        {"a later key wins", "<key>Device Name</key><string>one</string><key>Device Name</key><string>two</string>",
         {"two", "", ""}},
        {"a key at the end gives an empty value", "<key>Serial Number</key><string>S</string><key>Device Name</key>",
         {"", "", "S"}},
        {"nested dictionaries are not entered",
         "<key>Applications</key><dict><key>Device Name</key><string>inner</string></dict>", {"", "", ""}},
        {"keys are case-sensitive", "<key>device name</key><string>x</string>", {"", "", ""}},
        {"a date of any form is converted",
         "<key>Last Backup Date</key><string>2016-12-31 20:00:00</string>", {"", "2017-01-01 04:00:00", ""}},
        {"a leap day is a date", "<key>Last Backup Date</key><date>2016-02-29T20:00:00Z</date>",
         {"", "2016-03-01 04:00:00", ""}},
    };
    for (const Case &c : cases) {
        testsupport::writeFile(path, plistXml(c.body));
        const std::string fileTime = modificationTime(path, 1400000000);
        const auto detail = backup_manage::search_backup_details(path);
        ASSERT_TRUE(detail) << c.what;
        EXPECT_EQ(c.expected.device_name, detail->device_name) << c.what;
        EXPECT_EQ(c.expected.last_backup_date.empty() ? fileTime : c.expected.last_backup_date,
                  detail->last_backup_date)
            << c.what;
        EXPECT_EQ(c.expected.serial_number, detail->serial_number) << c.what;
    }
}

TEST(InfoPlist, DateThatIsNoDateStaysAsWritten)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Info.plist");
    // Fields out of range are not rolled over into another, valid date.
    for (const std::string date : {"yesterday", "2017-03-01", "2017-03-01T08:30Z", "2017/03/01 08:30:00",
                                   "99999999999-01-01T00:00:00Z", "-2147483648-01-01T00:00:00Z",
                                   "2017-13-45 99:99:99", "2017-00-10T08:30:00Z", "2017-04-31T08:30:00Z",
                                   "2017-02-29T08:30:00Z", "2000-02-30T08:30:00Z", "2017-03-00T08:30:00Z",
                                   "2017-03-01T24:00:00Z", "2017-03-01T08:60:00Z", "2017-03-01T08:30:60Z",
                                   "2017-03-01T-1:30:00Z"}) {
        testsupport::writeFile(path, plistXml("<key>Last Backup Date</key><string>" + date + "</string>"));
        const auto detail = backup_manage::search_backup_details(path);
        ASSERT_TRUE(detail) << date;
        EXPECT_EQ(date, detail->last_backup_date);
    }
}

TEST(InfoPlist, OnlyReadablePropertyListsAreBackupDescriptions)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Info.plist");
    EXPECT_FALSE(backup_manage::search_backup_details(path)) << "missing";

    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Device Name", plist_new_string("binary"));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    const std::string binary(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(dict);
    testsupport::writeFile(path, binary);
    const auto detail = backup_manage::search_backup_details(path);
    ASSERT_TRUE(detail) << "binary";
    EXPECT_EQ("binary", detail->device_name);

    testsupport::writeFile(path, binary.substr(0, binary.size() / 2));
    EXPECT_FALSE(backup_manage::search_backup_details(path)) << "cut-off binary";
    testsupport::writeFile(path, "bplist00" + std::string(64, '\xff'));
    EXPECT_FALSE(backup_manage::search_backup_details(path)) << "binary garbage";
    testsupport::writeFile(path, plistXml("<key>Device Name</key><string>cut off"));
    EXPECT_FALSE(backup_manage::search_backup_details(path)) << "broken XML";
}

// The catalogue is one object per process: every test starts it empty.
class BackupList : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        catalogue->clear();
        catalogue->init({}, catalogue->channel().temp_dir());
        catalogue->channel().set_abort_flag(false);
    }
    void TearDown() override
    {
        catalogue->clear();
        RecordingTest::TearDown();
    }

    // A backup with an empty Manifest.db.
    std::string backupIn(const std::string &folder, const std::string &name,
                         BackupBuilder::PlistFormat format = BackupBuilder::PlistFormat::Xml)
    {
        BackupBuilder builder(folder);
        builder.info(name, "SN-" + name, NEW_YEARS_EVE, format);
        // A file no reader takes: the backup holds nothing to read.
        builder.file("HomeDomain", "Library/Preferences/com.apple.springboard.plist", "");
        builder.writeManifestDb();
        return folder;
    }


    static std::map<std::string, std::string> namesOf(const backup_manage::detail_map &details)
    {
        std::map<std::string, std::string> names;
        for (const auto &entry : details)
            names[entry.first] = entry.second->device_name + "/" + entry.second->serial_number;
        return names;
    }
};

TEST_F(BackupList, ListsTheBackupsOfEveryRootAndKeepsTheirObjects)
{
    TimeZone tz("UTC0");
    const std::string first = dir.file("first");
    const std::string second = dir.file("second");
    backupIn(first, "root");
    backupIn(first + "/a", "A");
    backupIn(first + "/b", "B", BackupBuilder::PlistFormat::Binary);
    backupIn(first + "/a/deeper", "deeper");
    backupIn(first + "/.hidden", "hidden");
    ::mkdir((first + "/plain").c_str(), 0755);
    backupIn(first + "/corrupt", "corrupt");
    testsupport::writeFile(first + "/corrupt/Info.plist", "<plist><dict>");
    backupIn(second + "/c", "C");
    catalogue->init({first, dir.file("none"), second}, dir.file("tmp"));

    const auto details = catalogue->list_all_backup_details();
    EXPECT_EQ((std::map<std::string, std::string>{{first, "root/SN-root"},
                                                  {first + "/a", "A/SN-A"},
                                                  {first + "/b", "B/SN-B"},
                                                  {second + "/c", "C/SN-C"}}),
              namesOf(details));
    EXPECT_EQ("2017-01-01 04:00:00", details.at(second + "/c")->last_backup_date);
    const auto listed = catalogue->get(first + "/a");
    ASSERT_TRUE(listed);
    EXPECT_EQ(first + "/a", listed->dir);
    EXPECT_EQ(details.at(first + "/a"), listed->detail);

    backupIn(second + "/d", "D");
    EXPECT_EQ(5u, catalogue->list_all_backup_details().size());
    EXPECT_EQ(listed, catalogue->get(first + "/a")) << "a listed folder keeps its object";
    const auto opened = catalogue->create(first + "/a/");
    ASSERT_TRUE(opened);
    EXPECT_NE(listed, opened);
    EXPECT_EQ(opened, catalogue->get(first + "/a")) << "create replaces it";
}

// Info.plist is read on the user-interface thread at every start: what is
// not a small regular file makes the folder no backup, at once.
TEST_F(BackupList, AnInfoPlistThatIsNoSmallRegularFileIsNoBackup)
{
    const std::string root = dir.file("root");
    backupIn(root + "/good", "good");
    for (const char *name : {"fifo", "huge", "zero", "folder"})
        backupIn(root + "/" + name, name);
    ASSERT_EQ(0, ::unlink((root + "/fifo/Info.plist").c_str()));
    ASSERT_EQ(0, ::mkfifo((root + "/fifo/Info.plist").c_str(), 0600));
    ASSERT_EQ(0, ::truncate((root + "/huge/Info.plist").c_str(), 1LL << 30)) << "sparse, a GiB";
    ASSERT_EQ(0, ::unlink((root + "/zero/Info.plist").c_str()));
    ASSERT_EQ(0, ::symlink("/dev/zero", (root + "/zero/Info.plist").c_str()));
    ASSERT_EQ(0, ::unlink((root + "/folder/Info.plist").c_str()));
    ASSERT_EQ(0, ::mkdir((root + "/folder/Info.plist").c_str(), 0755));
    catalogue->init({root}, dir.file("tmp"));

    auto details = std::make_shared<backup_manage::detail_map>();
    ASSERT_TRUE(testsupport::finishesWithin([details, c = catalogue] { *details = c->list_all_backup_details(); },
                                            std::chrono::seconds(10)));
    EXPECT_EQ((std::map<std::string, std::string>{{root + "/good", "good/SN-good"}}), namesOf(*details));
}

TEST_F(BackupList, CreateRegistersOnlyBackupFolders)
{
    const std::string folder = backupIn(dir.file("picked"), "picked", BackupBuilder::PlistFormat::Binary);
    ::mkdir(dir.file("empty").c_str(), 0755);
    backupIn(dir.file("corrupt"), "corrupt");
    testsupport::writeFile(dir.file("corrupt/Info.plist"), "not xml");

    for (const std::string &refused : {dir.file("empty"), dir.file("corrupt"), dir.file("missing")}) {
        EXPECT_FALSE(catalogue->create(refused)) << refused;
        EXPECT_FALSE(catalogue->get(refused)) << refused;
        EXPECT_FALSE(catalogue->seek(refused, APP_ALL, "")) << refused;
    }
    const auto opened = catalogue->create(dir.path() + "/./picked");
    ASSERT_TRUE(opened);
    EXPECT_EQ(folder, opened->dir);
    EXPECT_EQ("picked", opened->detail->device_name);
    EXPECT_EQ(opened, catalogue->get(folder));
    EXPECT_EQ((std::map<std::string, std::string>{{folder, "picked/SN-picked"}}),
              namesOf(catalogue->list_all_backup_details()))
        << "without search roots only the picked folder is listed";
}

TEST_F(BackupList, ResetReplacesARegisteredBackupAndRaisesTheAbortFlag)
{
    const std::string folder = backupIn(dir.file("backup"), "phone");
    for (bool flag : {false, true}) {
        catalogue->channel().set_abort_flag(flag);
        catalogue->reset(folder);
        EXPECT_EQ(flag, catalogue->channel().abort_flag()) << "an unregistered key changes nothing";
    }
    EXPECT_FALSE(catalogue->get(folder));

    catalogue->channel().set_abort_flag(false);
    const auto before = catalogue->create(folder);
    catalogue->reset(folder);
    EXPECT_TRUE(catalogue->channel().abort_flag());
    const auto after = catalogue->get(folder);
    ASSERT_TRUE(after);
    EXPECT_NE(before, after);
    EXPECT_TRUE(after->apps.empty());

    ::remove((folder + "/Info.plist").c_str());
    catalogue->reset(folder);
    EXPECT_FALSE(catalogue->get(folder)) << "a folder that no longer opens is dropped";
}

TEST_F(BackupList, RefreshReopensEveryFolderAndDropsThoseThatNoLongerOpen)
{
    const std::string kept = backupIn(dir.file("kept"), "kept");
    const std::string gone = backupIn(dir.file("gone"), "gone");
    const auto before = catalogue->create(kept);
    ASSERT_TRUE(catalogue->create(gone));
    testsupport::writeFile(gone + "/Info.plist", "");
    BackupBuilder(kept).info("renamed", "SN-renamed", NEW_YEARS_EVE);

    catalogue->refresh();
    const auto after = catalogue->get(kept);
    ASSERT_TRUE(after);
    EXPECT_NE(before, after);
    EXPECT_EQ((std::map<std::string, std::string>{{kept, "renamed/SN-renamed"}}),
              namesOf(catalogue->list_all_backup_details()));
}

TEST_F(BackupList, SeekLowersTheAbortFlagAndScansTheRegisteredBackup)
{
    const std::string folder = backupIn(dir.file("backup"), "phone");
    catalogue->channel().set_abort_flag(true);
    EXPECT_FALSE(catalogue->seek(folder, APP_ALL, ""));
    EXPECT_TRUE(catalogue->channel().abort_flag()) << "an unregistered key changes nothing";

    auto scanned = catalogue->create(folder);
    ASSERT_TRUE(scanned);
    EXPECT_FALSE(catalogue->seek(folder, APP_SAFARI, "")) << "the backup has no Safari history";
    EXPECT_FALSE(catalogue->channel().abort_flag());

    catalogue->channel().set_abort_flag(true);
    ASSERT_TRUE(catalogue->seek(folder, APP_ALL, ""));
    EXPECT_FALSE(catalogue->channel().abort_flag());
    ASSERT_TRUE(recorder.waitForScanFinished());
    EXPECT_EQ((Report{OP_ITHMB, TYPE_ERROR, 0, folder, ""}), recorder.reports().front());
    catalogue->clear();
    ASSERT_TRUE(waitForScanEnd(scanned));
}

// A scan blocked in its first report while the user returns to the backup
// list: it goes on with the replaced object, and nothing it reports afterwards
// arrives (its end would otherwise be taken for the end of the new object's).
TEST_F(BackupList, ResetLeavesARunningScanOnItsOwnObjectAndDropsItsLaterReports)
{
    const std::string folder = backupIn(dir.file("backup"), "phone");
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    const auto record = recorder.callback();
    catalogue->channel().set_notify_callback([&](int operation, int type, double progress, std::string msg,
                                                 std::string key) {
        if (operation == OP_ITHMB && type == TYPE_ERROR) {
            std::unique_lock<std::mutex> guard(mutex);
            started = true;
            changed.notify_all();
            changed.wait(guard, [&] { return released; });
        }
        record(operation, type, progress, msg, key);
    });
    auto scanned = catalogue->create(folder);
    ASSERT_TRUE(catalogue->seek(folder, APP_ALL, ""));
    {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return started; });
    }
    catalogue->reset(folder);
    EXPECT_TRUE(catalogue->channel().abort_flag());
    EXPECT_NE(scanned, catalogue->get(folder));
    EXPECT_FALSE(testsupport::hasEnded(scanned->scan_finished()));
    {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(waitForScanEnd(scanned));
    EXPECT_EQ((std::vector<Report>{{OP_ITHMB, TYPE_ERROR, 0, folder, ""}}), recorder.reports());

    // The next scan is current again.
    ASSERT_TRUE(catalogue->seek(folder, APP_ALL, ""));
    ASSERT_TRUE(recorder.waitForScanFinished());
    ASSERT_TRUE(waitForScanEnd(catalogue->get(folder)));
}

} // namespace
