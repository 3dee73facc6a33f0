#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "MessagesFixtures.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "ThumbnailFixtures.h"
#include "WholeScanFixture.h"
#include "backup.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::Report;

const int OP_SCAN = 18;
const int OP_OTHER_PHOTO = 10;
const int OP_CONTACT = 3;
const int OP_SMS = 2;

// The operation of each step of a reader; 0 for a step that reports nothing.
std::vector<int> stepsOf(APP kind)
{
    switch (kind) {
    case APP_CONTACT: return {OP_CONTACT};
    case APP_MESSAGE: return {OP_SMS};
    case APP_CALENDAR: return {12, 13};
    case APP_SAFARI: return {7};
    case APP_ITHMBS: return {1};
    case APP_NOTE: return {6, 14};
    case APP_MQQ: return {OP_MQQ_PHOTO, OP_MQQ};
    case APP_WCHAT: return {OP_WCHAT_PHOTO, OP_WCHAT_ATTACH};
    default: return {0, 0};
    }
}

// The reports of a whole scan whose readers all succeed, progress ticks left
// out: every step is started and finished in its share, each report
// preceded by its whole-scan mirror; the other-photo search takes the last
// share.
std::vector<Report> wholeScanReports(const std::string &folder, const std::vector<APP> &readers)
{
    std::vector<int> steps;
    for (APP kind : readers) {
        for (int op : stepsOf(kind))
            steps.push_back(op);
    }
    steps.push_back(OP_OTHER_PHOTO);
    const double width = 100.0 / steps.size();
    std::vector<Report> reports{{OP_ITHMB, TYPE_ERROR, 0, folder, ""}, {OP_SCAN, TYPE_STARTED, 0, "", ""}};
    for (size_t k = 0; k < steps.size(); ++k) {
        if (steps[k] == 0)
            continue;
        reports.insert(reports.end(), {{OP_SCAN, TYPE_PROGRESS, k * width, "", ""},
                                       {steps[k], 1, k * width, "", ""},
                                       {OP_SCAN, TYPE_PROGRESS, (k + 1) * width, "", ""},
                                       {steps[k], 2, (k + 1) * width, "", ""}});
    }
    reports.push_back({OP_SCAN, TYPE_FINISHED, 0, "", ""});
    return reports;
}

struct ManifestForm {
    const char *name;
    void (BackupBuilder::*write)() const;
    std::vector<APP> readers;
};

std::ostream &operator<<(std::ostream &os, const ManifestForm &form)
{
    return os << form.name;
}

class WholeScan : public RecordingTest, public ::testing::WithParamInterface<ManifestForm> {
protected:
    testsupport::ScopedTimeZone utc{"UTC0"};
};

// Every reader runs on its data; what each found comes out through the
// backup's accessors, and the backup folder stays as it was.
TEST_P(WholeScan, ReadsEveryCategoryAndLeavesTheBackupUnchanged)
{
    BackupBuilder builder = testsupport::wholeBackup(dir.file("backup"));
    (builder.*GetParam().write)();
    const auto entry = [&builder](const std::string &relativePath) {
        for (const auto &e : builder.entries()) {
            if (e.relativePath == relativePath)
                return e;
        }
        ADD_FAILURE() << relativePath;
        return BackupBuilder::Entry();
    };
    const auto before = testsupport::folderSnapshot(builder.folder());

    const auto b = std::make_shared<backup>(builder.folder());
    ASSERT_TRUE(b->seek(APP_ALL, ""));
    ASSERT_TRUE(recorder.waitForScanFinished());
    ASSERT_TRUE(waitForScanEnd(b));

    EXPECT_EQ(GetParam().readers, b->list_apps());
    EXPECT_EQ(wholeScanReports(builder.folder(), GetParam().readers),
              testsupport::withoutProgressTicks(testsupport::withoutProgressTicks(recorder.reports(), OP_CONTACT),
                                                OP_SMS));

    std::vector<address_detail> contacts;
    b->list_all_contact(contacts);
    ASSERT_EQ(2u, contacts.size());
    EXPECT_EQ(9, contacts[0].status);
    EXPECT_EQ("五", contacts[0].first_name);
    EXPECT_EQ(std::vector<std::string>{"13900139000"}, contacts[0].phones);
    EXPECT_EQ(1, contacts[1].status);
    EXPECT_EQ("张三", contacts[1].display_name);
    EXPECT_EQ(std::vector<std::string>{"13800138000"}, contacts[1].phones);

    std::vector<TextmsgDataItem> conversations;
    b->list_all_message_items(conversations);
    ASSERT_EQ(6u, conversations.size());
    EXPECT_EQ(1, conversations[0].handleId);
    EXPECT_EQ("张三", conversations[0].name.toStdString());
    EXPECT_EQ("2021-03-01 05:00:00", conversations[0].lastDate.toStdString());
    EXPECT_EQ("5(2)", conversations[0].countText.toStdString());
    EXPECT_TRUE(conversations[0].deleted);
    const std::string page = dir.file("conversation.html");
    EXPECT_TRUE(b->message_get_record_html(1, page, true));
    EXPECT_NE(std::string::npos, testsupport::readFile(page).find("五点删掉的最新一条：今晚聚餐改到周六"));

    std::vector<SafariDataItem> history;
    b->list_all_safari(history);
    ASSERT_EQ(1u, history.size());
    EXPECT_EQ("明天天气预报", history[0].title.toStdString());
    EXPECT_EQ("https://example.org/", history[0].url.toStdString());
    EXPECT_EQ("2020-01-06 10:40:00", history[0].visitTime.toStdString());

    std::vector<CalendarDataItem> events;
    b->list_all_calendar(events);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("看牙医", events[0].title.toStdString());
    EXPECT_EQ("带上医保卡", events[0].description.toStdString());
    EXPECT_EQ("2020-01-06 07:53:20", events[0].createTime.toStdString());
    EXPECT_EQ("2020-01-06 10:40:00", events[0].startTime.toStdString());
    EXPECT_EQ("2020-01-06 11:40:00", events[0].endTime.toStdString());
    std::vector<RemindersDataItem> reminders;
    b->list_all_reminder(reminders);
    ASSERT_EQ(1u, reminders.size());
    EXPECT_EQ("买牛奶", reminders[0].title.toStdString());
    EXPECT_EQ("两盒", reminders[0].description.toStdString());
    EXPECT_EQ("2020-01-06 10:41:40", reminders[0].createTime.toStdString());
    EXPECT_EQ("2020-01-06 12:41:40", reminders[0].completeTime.toStdString());
    EXPECT_TRUE(reminders[0].done);

    std::vector<NotesDataItem> notes;
    b->list_all_notes(notes);
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ("购物清单", notes[0].title.toStdString());
    EXPECT_EQ("牛奶、鸡蛋", notes[0].content.toStdString());
    EXPECT_EQ("2020-01-06 10:40:00", notes[0].createTime.toStdString());
    std::vector<NotesAttachDataItem> attachments;
    b->list_all_notes_attach(attachments);
    ASSERT_EQ(1u, attachments.size());
    const auto recording = entry("Accounts/ACC/Media/MEDIA-A/Recording.m4a");
    EXPECT_EQ(recording.relativePath, attachments[0].relativePath.toStdString());
    EXPECT_EQ(builder.storedPath(recording), attachments[0].localPath.toStdString());

    std::vector<QByteArray> thumbnails;
    b->list_all_ithmbs(thumbnails);
    ASSERT_EQ(1u, thumbnails.size());
    EXPECT_EQ(int(testsupport::THUMBNAIL_4031_BMP_SIZE), thumbnails[0].size());
    EXPECT_EQ(QSize(90, 120), QImage::fromData(thumbnails[0], "BMP").size());

    // The chat readers found nothing; their pictures are no other photos.
    std::map<std::string, std::string> photos{{"stale", "entry"}};
    b->mqq_list_all_photos(photos);
    EXPECT_TRUE(photos.empty());
    b->wchat_list_all_photos(photos);
    EXPECT_TRUE(photos.empty());
    b->list_all_otherphotos(photos);
    const auto picture = entry("Media/DCIM/100APPLE/IMG_0001.PNG");
    EXPECT_EQ((std::map<std::string, std::string>{{picture.fileID, builder.storedPath(picture)}}), photos);

    EXPECT_EQ(before, testsupport::folderSnapshot(builder.folder())) << "a scan never writes into the backup";
}

// Scanning the same backup object again finds what the first scan found,
// not twice as much.
TEST_P(WholeScan, ASecondScanStartsFromEmptyResults)
{
    BackupBuilder builder = testsupport::wholeBackup(dir.file("backup"));
    (builder.*GetParam().write)();
    const auto b = std::make_shared<backup>(builder.folder());
    const auto counts = [&b] {
        std::vector<address_detail> contacts;
        std::vector<TextmsgDataItem> conversations;
        std::vector<NotesDataItem> notes;
        std::vector<CalendarDataItem> events;
        std::vector<SafariDataItem> visits;
        std::vector<QByteArray> thumbnails;
        b->list_all_contact(contacts);
        b->list_all_message_items(conversations);
        b->list_all_notes(notes);
        b->list_all_calendar(events);
        b->list_all_safari(visits);
        b->list_all_ithmbs(thumbnails);
        return std::vector<size_t>{contacts.size(), conversations.size(), notes.size(),
                                   events.size(),   visits.size(),        thumbnails.size()};
    };
    ASSERT_TRUE(b->seek(APP_ALL, ""));
    ASSERT_TRUE(recorder.waitForScanFinished());
    ASSERT_TRUE(waitForScanEnd(b));
    const std::vector<size_t> first = counts();
    EXPECT_EQ(2u, first[0]);

    ASSERT_TRUE(b->seek(APP_ALL, ""));
    ASSERT_TRUE(recorder.waitFor([](const std::vector<Report> &reports) {
        return std::count_if(reports.begin(), reports.end(), [](const Report &r) {
                   return r.operation == OP_SCAN && r.type == TYPE_FINISHED;
               }) == 2;
    }));
    ASSERT_TRUE(waitForScanEnd(b));
    EXPECT_EQ(first, counts());
}

INSTANTIATE_TEST_SUITE_P(
    ManifestForms, WholeScan,
    ::testing::Values(ManifestForm{"ManifestDb", &BackupBuilder::writeManifestDb,
                                   {APP_CONTACT, APP_MESSAGE, APP_SAFARI, APP_CALENDAR, APP_ITHMBS, APP_MQQ, APP_NOTE,
                                    APP_WCHAT}},
                      ManifestForm{"ManifestMbdb", &BackupBuilder::writeManifestMbdb,
                                   {APP_CONTACT, APP_MESSAGE, APP_CALENDAR, APP_ITHMBS, APP_SAFARI, APP_NOTE, APP_MQQ,
                                    APP_WCHAT}}),
    [](const ::testing::TestParamInfo<ManifestForm> &info) { return std::string(info.param.name); });

} // namespace
