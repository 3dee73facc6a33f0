#include <QFile>
#include <QImage>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "LoopbackHttp.h"
#include "ReaderFixtures.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "WchatFixture.h"
#include "app_wchat.h"
#include "report_channel.h"

namespace {

using namespace commom::details;
using testsupport::BackupBuilder;
using testsupport::loopback;
using testsupport::Report;
using testsupport::WCHAT_DOMAIN;

const std::string KEY_A = testsupport::wchatAccountKey('a');
const std::string KEY_B = testsupport::wchatAccountKey('b');
const std::string HOST = "http://wx-head.loomfix.invalid";
const std::string OWN_URL = HOST + "/own/132";

bool isPicture(const std::string &path)
{
    return !QImage(QString::fromStdString(path)).isNull();
}

class WchatFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        loopback().clear();
        channel->set_notify_callback(recorder.callback());
    }
    void TearDown() override { channel->set_notify_callback(nullptr); }

    // An account whose contacts 1 to count have head-image addresses on the
    // loopback host.
    std::unique_ptr<wchat_account> account(const std::string &ownUrl, int count)
    {
        auto made = std::make_unique<wchat_account>("", "", "", wchat_account_info{"wxid_own", "", "", "", ownUrl},
                                                    KEY_A, "", std::map<std::string, std::string>());
        for (int id = 1; id <= count; ++id)
            made->friend_details[id].headImgUrl = contactUrl(id, "132");
        return made;
    }
    static std::string contactUrl(int id, const std::string &size) { return HOST + "/c" + std::to_string(id) + "/" + size; }
    std::string image(const std::string &name) const { return dir.file(name + ".png"); }

    // Reports of the head-image operations only.
    std::vector<Report> headimgReports() const
    {
        std::vector<Report> out;
        for (const Report &report : recorder.reports())
            if (report.operation == OP_WCHAT_HEADIMG || report.operation == OP_WCHAT_FRIEND_HEADIMG)
                out.push_back(report);
        return out;
    }

    std::shared_ptr<report_channel> channel = commom::utils::singleton<report_channel>::instance_ptr();
    testsupport::ReportRecorder recorder;
    testsupport::TempDir dir;
};

const Report OWN_DONE{OP_WCHAT_HEADIMG, TYPE_FINISHED, 0, "", KEY_A};
const Report CONTACTS_DONE{OP_WCHAT_FRIEND_HEADIMG, TYPE_FINISHED, 0, "", KEY_A};

TEST_F(WchatFiles, HeadImagesAreSavedWithAReportEveryTwentyAnswers)
{
    const int contacts = 45;
    auto owner = account(OWN_URL, contacts);
    owner->friend_details[46].headImgUrl = HOST + "/c46/"; // "96" is appended
    owner->friend_details[47].headImgUrl = "no-slash";    // skipped
    owner->friend_details[48];                              // no address, skipped
    loopback().route(OWN_URL, testsupport::pngBytes(0xff0000));
    for (int id = 1; id <= contacts + 1; ++id)
        loopback().route(contactUrl(id, "96"), testsupport::pngBytes(0x00ff00));

    owner->get_all_headimg(dir.path());
    owner.reset(); // joins the download

    EXPECT_EQ(headimgReports(), (std::vector<Report>{OWN_DONE, CONTACTS_DONE, CONTACTS_DONE, CONTACTS_DONE}));
    std::vector<std::string> expected{OWN_URL};
    for (int id = 1; id <= contacts + 1; ++id)
        expected.push_back(contactUrl(id, "96"));
    EXPECT_EQ(loopback().requests(), expected);
    EXPECT_TRUE(isPicture(image("wxid_own")));
    EXPECT_TRUE(isPicture(image("1")));
    EXPECT_TRUE(isPicture(image("46")));
}

TEST_F(WchatFiles, LateRepliesAreGivenUpAndNotCounted)
{
    // Twenty contacts: the first answers after its time is up, the second
    // with an error, so 19 answers make no report before the last one.
    auto owner = account(OWN_URL, 20);
    loopback().silence(OWN_URL);
    loopback().route(contactUrl(1, "96"), testsupport::pngBytes(0), 1300);
    for (int id = 3; id <= 20; ++id)
        loopback().route(contactUrl(id, "96"), testsupport::pngBytes(0));

    owner->get_all_headimg(dir.path());
    owner.reset();

    EXPECT_EQ(headimgReports(), std::vector<Report>{CONTACTS_DONE});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(image("wxid_own"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(image("1"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(image("2"))));
    EXPECT_TRUE(isPicture(image("3")));
}

TEST_F(WchatFiles, AbortStopsBeforeTheNextContact)
{
    // The own image's answer is no picture: it is reported all the same.
    auto owner = account(OWN_URL, 3);
    loopback().route(OWN_URL, "not a picture");
    channel->set_abort_flag(true);
    owner->get_all_headimg(dir.path());
    owner.reset();
    channel->set_abort_flag(false);
    EXPECT_EQ(loopback().requests(), std::vector<std::string>{OWN_URL});
    EXPECT_EQ(headimgReports(), (std::vector<Report>{OWN_DONE, CONTACTS_DONE}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(image("wxid_own"))));
}

TEST_F(WchatFiles, EveryRequestedDownloadRunsToItsEnd)
{
    // No own address: no own report. Two requests in a row each run and are
    // both joined when the account goes.
    auto owner = account("", 1);
    loopback().route(contactUrl(1, "96"), testsupport::pngBytes(0));
    owner->get_all_headimg(dir.path());
    owner->get_all_headimg(dir.path());
    owner.reset();
    EXPECT_EQ(headimgReports(), (std::vector<Report>{CONTACTS_DONE, CONTACTS_DONE}));
    EXPECT_EQ(loopback().requests(), (std::vector<std::string>{contactUrl(1, "96"), contactUrl(1, "96")}));
}

TEST_F(WchatFiles, AMissingFolderIsReported)
{
    auto owner = account(OWN_URL, 1);
    owner->get_all_headimg(dir.file("absent"));
    owner.reset();
    EXPECT_EQ(headimgReports(),
              (std::vector<Report>{{OP_WCHAT_FRIEND_HEADIMG, TYPE_ERROR, 0, "path is not exists", KEY_A}}));
    EXPECT_TRUE(loopback().requests().empty());
}

TEST_F(WchatFiles, PicturesAndAttachmentsAreListedByKind)
{
    BackupBuilder builder(dir.file("backup"));
    testsupport::addWchatAccount(builder, KEY_A, {"wxid_a", "A", "", "", ""}, {});
    testsupport::addWchatAccount(builder, KEY_B, {"wxid_b", "B", "", "", ""}, {});
    builder.file(WCHAT_DOMAIN, KEY_A + "/Img/d/1.pic_hd", "p1")
        .file(WCHAT_DOMAIN, "Documents/y.PIC", "p2", BackupBuilder::Storage::TwoLevel)
        .file(WCHAT_DOMAIN, KEY_A + "/Img/d/2.pic_thum", "", BackupBuilder::Storage::Missing)
        .file(WCHAT_DOMAIN, KEY_A + "/Audio/a.aud", "a")
        .file(WCHAT_DOMAIN, KEY_A + "/Audio/b.AUD", "b")
        .file(WCHAT_DOMAIN, KEY_A + "/Video/v.mp4", "v")
        .file(WCHAT_DOMAIN, KEY_A + "/Video/v.video_thum", "t")
        .file(WCHAT_DOMAIN, KEY_A + "/Video/w.mp4", "", BackupBuilder::Storage::Missing)
        .file(WCHAT_DOMAIN, KEY_B + "/Audio/c.aud", "c")
        .file(WCHAT_DOMAIN, "Library/d.aud", "d");
    app_wchat reader(builder.folder());
    auto files = testsupport::fileMapOf(builder);
    reader.swap_file_map(files);
    reader.progress_start = testsupport::READER_START;
    reader.progress_width = testsupport::READER_WIDTH;
    const auto stored = [&builder](const std::string &relativePath) {
        for (const auto &entry : builder.entries())
            if (entry.relativePath == relativePath)
                return builder.storedPath(entry);
        return std::string();
    };

    reader.get_all_photos();
    reader.get_all_attachments();

    EXPECT_EQ(reader.photos, (std::map<std::string, std::string>{
                                 {KEY_A + "/Img/d/1.pic_hd", stored(KEY_A + "/Img/d/1.pic_hd")},
                                 {"Documents/y.PIC", stored("Documents/y.PIC")}}));
    EXPECT_EQ(reader.attachments,
              (std::map<std::string, std::map<std::string, std::string>>{
                  {KEY_A,
                   {{KEY_A + "/Audio/a.aud", stored(KEY_A + "/Audio/a.aud")},
                    {KEY_A + "/Video/v.mp4", stored(KEY_A + "/Video/v.mp4")},
                    {KEY_A + "/Video/v.video_thum", stored(KEY_A + "/Video/v.video_thum")}}},
                  {KEY_B, {{KEY_B + "/Audio/c.aud", stored(KEY_B + "/Audio/c.aud")}}}}));
    // Two accounts make four steps; the pictures take the third, the attachments the fourth.
    std::vector<Report> listing;
    for (const Report &report : recorder.reports())
        if (report.operation == OP_WCHAT_PHOTO || report.operation == OP_WCHAT_ATTACH)
            listing.push_back(report);
    const double start = testsupport::READER_START;
    const double width = testsupport::READER_WIDTH;
    EXPECT_EQ(listing, (std::vector<Report>{{OP_WCHAT_PHOTO, TYPE_STARTED, start + 2 * width, "", ""},
                                            {OP_WCHAT_PHOTO, TYPE_FINISHED, start + 3 * width, "", ""},
                                            {OP_WCHAT_ATTACH, TYPE_STARTED, start + 3 * width, "", ""},
                                            {OP_WCHAT_ATTACH, TYPE_FINISHED, start + 4 * width, "", ""}}));
}

} // namespace
