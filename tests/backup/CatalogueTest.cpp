#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingTest.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "backup_manage.h"

namespace {

using commom::details::backup_manage;
using commom::utils::singleton;
using testsupport::Report;
using testsupport::ReportRecorder;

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
        {2, 1, true},  {1, 0, true},  {15, 2, true},  {22, 1, true},  {2, 3, false}, {4, 5, false},
        {0, 0, false}, {0, 2, false}, {16, 2, false}, {17, 5, false}, {18, 1, false}, {18, 0, false},
        {19, 2, false}, {20, 2, false}, {21, 0, false},
    };
    for (const Case &c : cases) {
        ReportRecorder one;
        catalogue->notify_callback = one.callback();
        catalogue->despatch(c.operation, c.type, "sms.db not exsit", "wxid", 42.5);
        const Report own{int(c.operation), int(c.type), 42.5, "sms.db not exsit", "wxid"};
        std::vector<Report> expected{own};
        if (c.mirrored)
            expected.insert(expected.begin(), Report{18, 0, 42.5, "sms.db not exsit", "wxid"});
        EXPECT_EQ(expected, one.reports()) << c.operation << "/" << c.type;
    }
}

TEST_F(Channel, CarriesEmptyTextsUnchanged)
{
    catalogue->despatch(7, 1, "", "", 0);
    EXPECT_EQ((std::vector<Report>{{18, 0, 0, "", ""}, {7, 1, 0, "", ""}}), recorder.reports());
}

TEST_F(Channel, DropsReportsWhileNoReceiverIsStored)
{
    catalogue->notify_callback = nullptr;
    catalogue->despatch(2, 1, "", "", 0);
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
            catalogue->notify_callback = recorder.callback();
            catalogue->exiting = true;
            for (uint32_t operation : {0u, 2u, 18u})
                catalogue->despatch(operation, 3, "text", "", 0);
            std::exit(recorder.reports().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
