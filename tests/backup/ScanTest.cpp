#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ContactsFixtures.h"
#include "MessagesFixtures.h"
#include "ReaderFixtures.h"
#include "RecordingTest.h"
#include "TempDir.h"
#include "WholeScanFixture.h"
#include "backup.h"
#include "despatch.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::imageBytes;
using testsupport::Report;
using Storage = testsupport::BackupBuilder::Storage;

const std::string HOME = "HomeDomain";
const std::string MEDIA = "MediaDomain";
const std::string OTHER = "AppDomain-com.example.app";
const std::string RAW = "AppDomain-\xff\xfe";

// Every file under a folder, by relative path, with its bytes.
std::map<std::string, std::string> snapshot(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? testsupport::readFile(entry.path().string()) : "<folder>";
    return files;
}

class Scan : public RecordingTest {
protected:
    // A backup of two built-in readers, the two chat readers and pictures in
    // and outside the chat apps' domains.
    BackupBuilder build()
    {
        BackupBuilder builder(dir.file("backup"));
        builder.info("iPhone", "F2LX", 600000000)
            .file(HOME, "Library/AddressBook/AddressBook.sqlitedb", "ab")
            .file(HOME, "Library/SMS/sms.db", "sms")
            .file(MEDIA, "Media/DCIM/100APPLE/IMG_0001.JPG", imageBytes("JPEG"), Storage::TwoLevel)
            .file(MEDIA, "Media/a.png", imageBytes("PNG"))
            .file(OTHER, "Library/b.BMP", imageBytes("BMP"))
            .file(OTHER, "Library/c.jpeg", imageBytes("JPEG"))
            .file(OTHER, "Library/d.gif", imageBytes("PNG"))
            .file(OTHER, "Library/fake.JPG", "not a picture")
            .file(OTHER, "Library/missing.png", "", Storage::Missing)
            .file(RAW, "Library/\xc3(.png", imageBytes("PNG"))
            .file("AppDomain-com.tencent.mqq", "Documents/pic.png", imageBytes("PNG"))
            .file("AppDomain-com.tencent.xin", "Documents/pic.jpg", imageBytes("JPEG"));
        return builder;
    }

    // fileID to stored path of the named files.
    static std::map<std::string, std::string> photosOf(const BackupBuilder &builder,
                                                       const std::vector<std::string> &relativePaths)
    {
        std::map<std::string, std::string> photos;
        for (const auto &entry : builder.entries()) {
            if (std::find(relativePaths.begin(), relativePaths.end(), entry.relativePath) != relativePaths.end())
                photos[entry.fileID] = builder.storedPath(entry);
        }
        return photos;
    }

    // Runs a scan to its end, including the release of its reference.
    void scan(const std::shared_ptr<backup> &b, APP kind)
    {
        ASSERT_TRUE(b->seek(kind, ""));
        ASSERT_TRUE(recorder.waitForScanFinished());
        ASSERT_TRUE(waitForScanEnd(b));
    }

    // The messages reader, starting at start, cannot carve the stand-in
    // sms.db, which is no database.
    static std::vector<Report> withMessages(std::vector<Report> reports, const BackupBuilder &builder, double start)
    {
        const std::string failure = testsupport::seekerOutcome(builder.storedPath(builder.entries()[1])).failure;
        reports.insert(reports.begin() + 2, {{OP_SCAN, TYPE_PROGRESS, start, "", ""},
                                             {OP_SMS, TYPE_STARTED, start, "", ""},
                                             {OP_SMS, TYPE_ERROR, 0, failure, ""}});
        return reports;
    }

    static std::vector<Report> scanReports(const std::string &folder, double photoStart, double photoWidth)
    {
        return {{OP_ITHMB, TYPE_ERROR, 0, folder, ""},
                {OP_SCAN, TYPE_STARTED, 0, "", ""},
                {OP_SCAN, TYPE_PROGRESS, photoStart, "", ""},
                {OP_OTHER_PHOTO, TYPE_STARTED, photoStart, "", ""},
                {OP_SCAN, TYPE_PROGRESS, photoStart + photoWidth, "", ""},
                {OP_OTHER_PHOTO, TYPE_FINISHED, photoStart + photoWidth, "", ""},
                {OP_SCAN, TYPE_FINISHED, 0, "", ""}};
    }

    // Two reader steps from start, each started and finished in its share.
    static std::vector<Report> twoSteps(int first, int second, double start, double step)
    {
        return {{OP_SCAN, TYPE_PROGRESS, start, "", ""},
                {first, TYPE_STARTED, start, "", ""},
                {OP_SCAN, TYPE_PROGRESS, start + step, "", ""},
                {first, TYPE_FINISHED, start + step, "", ""},
                {OP_SCAN, TYPE_PROGRESS, start + step, "", ""},
                {second, TYPE_STARTED, start + step, "", ""},
                {OP_SCAN, TYPE_PROGRESS, start + 2 * step, "", ""},
                {second, TYPE_FINISHED, start + 2 * step, "", ""}};
    }

    // The QQ reader's two steps from start: the domain holds one picture and
    // no account.
    static std::vector<Report> withQq(std::vector<Report> reports, double start, double step)
    {
        const auto steps = twoSteps(OP_MQQ_PHOTO, OP_MQQ, start, step);
        reports.insert(reports.begin() + 2, steps.begin(), steps.end());
        return reports;
    }

    // The WeChat reader's two steps from start, before the other photos: the
    // domain holds no account, so only its picture and attachment listings report.
    static std::vector<Report> withWchat(std::vector<Report> reports, double start, double step)
    {
        const auto steps = twoSteps(OP_WCHAT_PHOTO, OP_WCHAT_ATTACH, start, step);
        reports.insert(reports.end() - 5, steps.begin(), steps.end());
        return reports;
    }

    // The contacts reader, first of all, cannot carve the two-byte address book.
    static std::vector<Report> withContacts(std::vector<Report> reports, const BackupBuilder &builder)
    {
        const std::string failure = testsupport::addressBookSeekerFailure(builder.storedPath(builder.entries()[0]));
        reports.insert(reports.begin() + 2, {{OP_SCAN, TYPE_PROGRESS, 0, "", ""}, {OP_CONTACT, TYPE_STARTED, 0, "", ""}, {OP_CONTACT, TYPE_ERROR, 0, failure, ""}});
        return reports;
    }
};

TEST_F(Scan, ManifestDbBackupEndToEnd)
{
    BackupBuilder builder = build();
    builder.writeManifestDb();
    const auto before = snapshot(builder.folder());
    const auto workingFolder = std::filesystem::current_path();
    const auto b = std::make_shared<backup>(builder.folder());
    scan(b, APP_ALL);

    // contacts 1, messages 1, QQ 2, notes 2, WeChat 2, other photos 1.
    const double step = 100.0 / 9;
    std::vector<Report> expected = withWchat(scanReports(builder.folder(), 8 * step, step), 6 * step, step);
    // The notes domain holds no file: both notes steps fail.
    expected.insert(expected.begin() + 2, {{OP_SCAN, TYPE_PROGRESS, 4 * step, "", ""},
                                           {OP_NOTE, TYPE_STARTED, 4 * step, "", ""},
                                           {OP_NOTE, TYPE_ERROR, 0, "notes not exsit", ""},
                                           {OP_SCAN, TYPE_PROGRESS, 5 * step, "", ""},
                                           {OP_NOTE_ATTACH, TYPE_STARTED, 5 * step, "", ""},
                                           {OP_NOTE_ATTACH, TYPE_ERROR, 0, "notes attach not exsit", ""}});
    EXPECT_EQ(withContacts(withMessages(withQq(expected, 2 * step, step), builder, step), builder), recorder.reports());
    EXPECT_EQ((std::vector<APP>{APP_CONTACT, APP_MESSAGE, APP_MQQ, APP_NOTE, APP_WCHAT}), b->list_apps());
    const double starts[] = {0, step, 2 * step, 4 * step, 6 * step};
    for (size_t i = 0; i < b->apps.size(); ++i) {
        EXPECT_NEAR(starts[i], b->apps[i]->progress_start, 1e-9) << i;
        EXPECT_NEAR(step, b->apps[i]->progress_width, 1e-9) << i;
    }

    std::map<std::string, std::string> photos{{"stale", "entry"}};
    b->list_all_otherphotos(photos);
    EXPECT_EQ(photosOf(builder, {"Media/DCIM/100APPLE/IMG_0001.JPG", "Media/a.png", "Library/b.BMP", "Library/d.gif",
                                 "Library/\xc3(.png"}),
              photos);

    EXPECT_EQ(before, snapshot(builder.folder())) << "a scan never writes into the backup folder";
    EXPECT_EQ(workingFolder, std::filesystem::current_path());
}

TEST_F(Scan, ManifestMbdbBackupEndToEnd)
{
    BackupBuilder builder = build();
    builder.writeManifestMbdb();
    const auto before = snapshot(builder.folder());
    const auto b = std::make_shared<backup>(builder.folder());
    scan(b, APP_ALL);

    // contacts 1, messages 1, QQ 2, WeChat 2, other photos 1.
    const double step = 100.0 / 7;
    EXPECT_EQ(withContacts(withMessages(withQq(withWchat(scanReports(builder.folder(), 6 * step, step), 4 * step, step),
                                               2 * step, step),
                                        builder, step),
                           builder),
              recorder.reports());
    EXPECT_EQ((std::vector<APP>{APP_CONTACT, APP_MESSAGE, APP_MQQ, APP_WCHAT}), b->list_apps());

    std::map<std::string, std::string> photos;
    b->list_all_otherphotos(photos);
    EXPECT_EQ(photosOf(builder, {"Media/DCIM/100APPLE/IMG_0001.JPG", "Media/a.png", "Library/c.jpeg", "Library/d.gif",
                                 "Library/\xc3(.png"}),
              photos);
    EXPECT_EQ(before, snapshot(builder.folder()));
}

// A backup without a manifest has no reader: the scan still searches for
// photos and finishes, and its end says why nothing could be read.
TEST_F(Scan, ABackupWithoutReadersStillSearchesPhotosAndFinishes)
{
    const auto b = std::make_shared<backup>(dir.path());
    scan(b, APP_ALL);
    const std::string missing = "Manifest.mbdb not exsit";
    std::vector<Report> expected = scanReports(dir.path(), 0, 100);
    expected.insert(expected.begin(), {OP_MANIFEST, TYPE_ERROR, 0, missing, ""});
    expected.back().msg = missing;
    EXPECT_EQ(expected, recorder.reports());
}

// A manifest that lists no file at all says so at the end of the scan, as a
// missing one does.
TEST_F(Scan, AnEmptyManifestEndsTheScanWithItsReason)
{
    struct Case {
        const char *reason;
        std::function<void(const std::string &folder)> write;
    };
    const Case cases[] = {
        {"Manifest.mbdb empty",
         [](const std::string &folder) {
             testsupport::writeFile(folder + "/Manifest.mbdb", std::string("mbdb\x05\x00", 6));
         }},
        {"Manifest.db empty", [](const std::string &folder) { BackupBuilder(folder).writeManifestDb(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        testsupport::TempDir folder;
        c.write(folder.path());
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        const auto b = std::make_shared<backup>(folder.path());
        ASSERT_TRUE(b->seek(APP_ALL, ""));
        ASSERT_TRUE(caseRecorder.waitForScanFinished());
        ASSERT_TRUE(waitForScanEnd(b));
        catalogue->channel().set_notify_callback(recorder.callback());
        std::vector<Report> expected = scanReports(folder.path(), 0, 100);
        expected.insert(expected.begin(), {OP_MANIFEST, TYPE_ERROR, 0, c.reason, ""});
        expected.back().msg = c.reason;
        EXPECT_EQ(expected, caseRecorder.reports());
    }
}

TEST_F(Scan, AScanOfOneKindRunsOnlyItsReaders)
{
    BackupBuilder builder = build();
    builder.writeManifestMbdb();
    const auto b = std::make_shared<backup>(builder.folder());
    EXPECT_FALSE(b->seek(APP_NOTE, ""));
    EXPECT_TRUE(recorder.reports().empty());

    scan(b, APP_MESSAGE);
    EXPECT_EQ(withMessages(scanReports(builder.folder(), 100, 100), builder, 0), recorder.reports());
}

// A camera roll's photos and the thumbnails the photo library keeps of them.
TEST_F(Scan, LibraryThumbnailsAreNotOtherPhotos)
{
    const std::string camera = "CameraRollDomain";
    const std::vector<std::string> photos{"Media/DCIM/100APPLE/IMG_0001.JPG", "Media/DCIM/100APPLE/IMG_0002.PNG"};
    for (const bool mbdb : {false, true}) {
        SCOPED_TRACE(mbdb ? "Manifest.mbdb" : "Manifest.db");
        BackupBuilder builder(dir.file(mbdb ? "mbdb" : "db"));
        builder.file(camera, photos[0], imageBytes("JPEG"))
            .file(camera, photos[1], imageBytes("PNG"))
            .file(camera, "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG", imageBytes("JPEG"))
            .file(camera, "Media/PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0002.PNG/5005.JPG", imageBytes("JPEG"))
            .file(camera, "Media/PhotoData/thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5003.JPG", imageBytes("JPEG"))
            .file(camera, "Media/PhotoData/Thumbnails/4031.ithmb", "");
        if (mbdb)
            builder.writeManifestMbdb();
        else
            builder.writeManifestDb();
        const auto b = std::make_shared<backup>(builder.folder());
        scan(b, APP_ALL);
        std::map<std::string, std::string> found;
        b->list_all_otherphotos(found);
        EXPECT_EQ(photosOf(builder, photos), found);
    }
}

// The shell lists the chat accounts and then scans; a manifest that cannot be
// read is reported once, and the photo search reports its own error and still
// finishes.
TEST_F(Scan, AnUnreadableManifestDbIsReportedOnce)
{
    const struct {
        const char *name;
        std::string folder;
        std::vector<std::string> discoveryFailures;
        std::string photoFailure;
    } cases[] = {
        {"not a database", dir.file("garbage"),
         {"get tiny file map fail", "get mqq file map fail", "get notes file map fail", "get wchat file map fail"},
         "get other photo file map fail"},
        {"does not open", testsupport::unopenableFolder(dir.path()), {"Manifest.db open fail"},
         "Manifest.db open fail"},
    };
    // The scan ends with the first reason it could read nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        std::filesystem::create_directories(c.folder);
        testsupport::writeFile(c.folder + "/Manifest.db", std::string(4096, 'x'));
        const auto b = std::make_shared<backup>(c.folder);
        std::map<std::string, wchat_account_info> accounts;
        b->list_wchat_info(accounts);
        ASSERT_TRUE(b->seek(APP_ALL, ""));
        ASSERT_TRUE(caseRecorder.waitForScanFinished());

        std::vector<Report> expected;
        for (const std::string &failure : c.discoveryFailures)
            expected.push_back({OP_MANIFEST, TYPE_ERROR, 0, failure, ""});
        const std::vector<Report> scanned{{OP_ITHMB, TYPE_ERROR, 0, c.folder, ""},
                                          {OP_SCAN, TYPE_STARTED, 0, "", ""},
                                          {OP_SCAN, TYPE_PROGRESS, 0, "", ""},
                                          {OP_OTHER_PHOTO, TYPE_STARTED, 0, "", ""},
                                          {OP_OTHER_PHOTO, TYPE_ERROR, 0, c.photoFailure, ""},
                                          {OP_SCAN, TYPE_PROGRESS, 100, "", ""},
                                          {OP_OTHER_PHOTO, TYPE_FINISHED, 100, "", ""},
                                          {OP_SCAN, TYPE_FINISHED, 0, c.discoveryFailures.front(), ""}};
        expected.insert(expected.end(), scanned.begin(), scanned.end());
        EXPECT_EQ(expected, caseRecorder.reports());
        waitForScanEnd(b);
    }
}

// The search decodes less than a full load does, and must keep exactly the
// pictures that a full load accepts, damaged ones included.
TEST_F(Scan, KeepsWhatAFullDecodeAccepts)
{
    const auto jpegOf = [](int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::yellow);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, "JPEG"));
        return jpeg.toStdString();
    };
    const std::string whole = jpegOf(200, 120);
    // Sides that are no multiple of 8, and a picture smaller than 8 pixels.
    const std::string odd = jpegOf(203, 117);
    std::string noHeight = whole;
    const size_t frame = whole.find("\xff\xc0");
    ASSERT_NE(std::string::npos, frame);
    noHeight[frame + 5] = noHeight[frame + 6] = 0;
    const std::string png = imageBytes("PNG");
    const std::pair<std::string, std::string> pictures[] = {
        {"whole.jpg", whole},
        {"half.jpg", whole.substr(0, whole.size() / 2)},
        {"header.jpg", whole.substr(0, 200)},
        {"noheight.jpg", noHeight},
        {"garbled.jpg", whole.substr(0, 400) + std::string(whole.size() - 400, '\x55')},
        {"odd.jpg", odd},
        {"oddhalf.jpg", odd.substr(0, odd.size() / 2)},
        {"tiny.jpg", jpegOf(5, 3)},
        {"half.png", png.substr(0, png.size() / 2)},
        {"whole.png", png},
    };
    BackupBuilder builder(dir.file("backup"));
    for (const auto &p : pictures)
        builder.file(OTHER, "Library/" + p.first, p.second);
    builder.writeManifestMbdb();
    std::map<std::string, std::string> fullyDecoded;
    for (const auto &entry : builder.entries()) {
        if (!QImage(QString::fromStdString(builder.storedPath(entry))).isNull())
            fullyDecoded[entry.fileID] = builder.storedPath(entry);
    }
    ASSERT_EQ(photosOf(builder, {"Library/whole.jpg", "Library/odd.jpg", "Library/tiny.jpg", "Library/whole.png"}), fullyDecoded);

    const auto b = std::make_shared<backup>(builder.folder());
    scan(b, APP_ALL);
    std::map<std::string, std::string> photos;
    b->list_all_otherphotos(photos);
    EXPECT_EQ(fullyDecoded, photos);
}

// The user interface may copy the other photos of an object whose search
// still runs (the scan of a backup it has left): every copy is a part of the
// final list, never a torn one.
TEST_F(Scan, OtherPhotosCanBeCopiedWhileTheSearchFillsThem)
{
    const int PICTURES = 60;
    BackupBuilder builder(dir.file("backup"));
    for (int i = 0; i < PICTURES; ++i)
        builder.file(OTHER, "Library/" + std::to_string(i) + ".png", imageBytes("PNG"));
    builder.writeManifestDb();
    const auto b = std::make_shared<backup>(builder.folder());
    ASSERT_TRUE(b->seek(APP_ALL, ""));
    std::vector<std::map<std::string, std::string>> copies;
    do {
        copies.emplace_back();
        b->list_all_otherphotos(copies.back());
    } while (!testsupport::hasEnded(b->scan_finished()));
    std::map<std::string, std::string> last;
    b->list_all_otherphotos(last);
    ASSERT_EQ(static_cast<size_t>(PICTURES), last.size());
    for (const auto &copy : copies)
        EXPECT_TRUE(std::includes(last.begin(), last.end(), copy.begin(), copy.end()));
}

// The exiting flag is never lowered again, so it is raised in a child process.
TEST_F(Scan, QuittingStopsTheOtherPhotoSearch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BackupBuilder builder = build();
    builder.writeManifestDb();
    using PhotoMap = std::map<std::string, std::string>;
    EXPECT_EXIT(
        {
            const auto b = std::make_shared<backup>(builder.folder());
            catalogue->channel().set_exiting(true);
            b->seek(APP_ALL, "");
            PhotoMap photos;
            const bool ended = waitForScanEnd(b);
            b->list_all_otherphotos(photos);
            std::exit(ended && photos.empty() && recorder.reports().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
