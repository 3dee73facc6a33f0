#include "../BackupTestSupport.h"
#include "ReportRecorder.h"
#include "WaitUntil.h"
#include "backup.h"
#include "backup_manage.h"
#include "despatch.h"

#include <filesystem>
#include <future>
#include <utility>

using devicetest::ask;
using devicetest::text;
using devicetest::WAIT;
using testsupport::FakeBackupLink;
using testsupport::Report;
using namespace commom::details;

namespace {


std::shared_ptr<commom::details::backup_manage> catalogue()
{
    return commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
}

bool isOutcome(const Report &report)
{
    return report.operation == OP_DEVICE_BACKUP && (report.type == TYPE_FINISHED || report.type == TYPE_ERROR);
}

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Names of the entries of a folder.
std::vector<std::string> entries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A fake phone attached under a fresh udid, a data folder, and the
// catalogue's two receivers recording; the test runs in a folder of its own,
// where the backup log goes.
class DeviceBackupRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        phone.attach();
        devicetest::subscribeToDeviceEvents();
        catalogue()->channel().set_notify_callback(recorder.callback());
        // Called on the backup thread only; read after its outcome report.
        catalogue()->channel().set_receive_callback([this](uint32_t received, uint32_t total) {
            receivedTicks.emplace_back(received, total);
        });
        std::filesystem::current_path(workFolder.path());
    }

    void TearDown() override
    {
        std::filesystem::current_path(startFolder);
        catalogue()->channel().set_notify_callback(nullptr);
        catalogue()->channel().set_receive_callback(nullptr);
    }

    void start(std::function<void(FakeBackupLink &)> script)
    {
        testsupport::installBackupScript(phone, std::move(script));
        backupEnd = catalogue()->ims_backup(udid, data.path());
    }

    // Waits for the end of the backup; returns every report: the device
    // backup's are never mirrored as scan progress.
    std::vector<Report> outcome()
    {
        EXPECT_TRUE(testsupport::waitForEnd(backupEnd, std::chrono::seconds(60)));
        const std::vector<Report> reports = recorder.reports();
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), isOutcome));
        EXPECT_EQ(catalogue()->current_backuper(), nullptr);
        return reports;
    }

    std::string backupPath(const std::string &path) const { return data.path() + "/" + udid + "/" + path; }

    const std::string udid = devicetest::freshUdid();
    testsupport::FakePhone phone{udid};
    testsupport::TempDir data;
    testsupport::TempDir workFolder;
    const std::filesystem::path startFolder = std::filesystem::current_path();
    testsupport::ReportRecorder recorder;
    std::vector<std::pair<uint32_t, uint32_t>> receivedTicks;
    std::shared_future<void> backupEnd;
};

TEST_F(DeviceBackupRunner, SmallBackupEndsFinishedWithItsLogAndScansWithTheDeletedMessage)
{
    std::filesystem::create_directories(backupPath("stale"));
    start([&](FakeBackupLink &link) { testsupport::playSmallBackup(link, udid); });
    // Before the backuper exists a cancel reaches nothing and is lost.
    catalogue()->ims_backup_cancel();
    const std::vector<Report> reports = outcome();

    EXPECT_EQ((std::vector<Report>{{OP_DEVICE_BACKUP, TYPE_PROGRESS, 50, "", ""},
                                   {OP_DEVICE_BACKUP, TYPE_PROGRESS, 90, "", ""},
                                   {OP_DEVICE_BACKUP, TYPE_PROGRESS, 95, "", ""},
                                   {OP_DEVICE_BACKUP, TYPE_FINISHED, 0, "", ""}}),
              reports);
    ASSERT_FALSE(receivedTicks.empty());
    EXPECT_EQ(receivedTicks.back().first, receivedTicks.back().second);
    EXPECT_FALSE(std::filesystem::exists(backupPath("stale")));
    for (const auto &file : testsupport::smallBackupFiles(udid)) {
        std::string path = file.path.substr(udid.size() + 1);
        if (path == "Status.plist.tmp")
            path = "Status.plist";
        EXPECT_EQ(testsupport::readFile(backupPath(path)), file.content) << path;
    }
    const std::string log = testsupport::readFile(workFolder.file(udid + ".log"));
    EXPECT_EQ(log.rfind("Connect to lockdownd service on device successful!\n", 0), 0u) << log;
    EXPECT_TRUE(endsWith(log, "-Received 'DLMessageProcessMessage' instruction.\n")) << log;

    const std::string key = data.path() + "/" + udid;
    const auto opened = catalogue()->create(key);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->detail->device_name, "Fake iPhone");
    ASSERT_TRUE(catalogue()->seek(key, commom::details::APP_ALL, ""));
    ASSERT_TRUE(recorder.waitForScanFinished());
    std::vector<TextmsgDataItem> conversations;
    opened->list_all_message_items(conversations);
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(conversations[0].countText.toStdString(), "3(1)");
    EXPECT_TRUE(conversations[0].deleted);
    const std::vector<std::pair<bool, std::vector<std::string>>> pages = {
        {false, {"See you at the station at nine", "This message was deleted on the phone", "Thanks, on my way"}},
        {true, {"This message was deleted on the phone"}},
    };
    for (const auto &page : pages) {
        const std::string path = workFolder.file("page.html");
        ASSERT_TRUE(opened->message_get_record_html(conversations[0].handleId, path, page.first));
        const std::string html = testsupport::readFile(path);
        for (const std::string &message : page.second)
            EXPECT_NE(html.find(message), std::string::npos) << message;
        EXPECT_EQ(html.find("Thanks, on my way") != std::string::npos, !page.first);
    }
    EXPECT_TRUE(testsupport::waitForEnd(opened->scan_finished(), std::chrono::seconds(60)));
}

TEST_F(DeviceBackupRunner, CancelAndDetachEndInOneErrorReportWithTheirTexts)
{
    const std::vector<std::pair<std::string, std::function<void(FakeBackupLink &)>>> cases = {
        {"备份取消",
         [&](FakeBackupLink &link) {
             ask(link, "DLMessageCreateDirectory", {text(udid + "/a")});
             catalogue()->ims_backup_cancel();
             ask(link, "DLMessageCreateDirectory", {text(udid + "/b")});
             link.finish();
         }},
        {"设备断开",
         [&](FakeBackupLink &link) {
             ask(link, "DLMessageCreateDirectory", {text(udid + "/a")});
             phone.detach();
         }},
    };
    for (const auto &c : cases) {
        recorder = testsupport::ReportRecorder();
        catalogue()->channel().set_notify_callback(recorder.callback());
        start(c.second);
        const std::vector<Report> reports = outcome();
        ASSERT_EQ(reports.size(), 1u) << c.first;
        EXPECT_EQ(reports[0].type, TYPE_ERROR);
        EXPECT_TRUE(endsWith(reports[0].msg, "Message: " + c.first)) << reports[0].msg;
    }
}

TEST_F(DeviceBackupRunner, LogGoesToTheLogFolderWhateverTheCurrentFolder)
{
    testsupport::TempDir logFolder;
    catalogue()->set_log_dir(logFolder.path());
    start([&](FakeBackupLink &link) {
        ask(link, "DLMessageCreateDirectory", {text(udid + "/a")});
        catalogue()->ims_backup_cancel();
        link.finish();
    });
    outcome();
    catalogue()->set_log_dir("");
    EXPECT_EQ(entries(logFolder.path()), std::vector<std::string>{udid + ".log"});
    EXPECT_TRUE(entries(workFolder.path()).empty());
}

TEST_F(DeviceBackupRunner, AUdidThatCouldNameAnotherFolderIsRefusedTouchingNothing)
{
    testsupport::TempDir parent;
    const std::string root = parent.file("data");
    testsupport::writeFile(parent.file("sibling"), "keep");
    std::filesystem::create_directories(root + "/old");
    testsupport::writeFile(root + "/old/Info.plist", "keep");
    for (const std::string bad : {"", ".", "..", "../data", "old/..", "a b", "a\\b", "udid."}) {
        recorder = testsupport::ReportRecorder();
        catalogue()->channel().set_notify_callback(recorder.callback());
        catalogue()->ims_backup_impl(bad, root);
        EXPECT_EQ((std::vector<Report>{{OP_DEVICE_BACKUP, TYPE_ERROR, 0, "udid[" + bad + "] invalid", ""}}), recorder.reports());
        EXPECT_EQ(testsupport::readFile(parent.file("sibling")), "keep") << bad;
        EXPECT_EQ(testsupport::readFile(root + "/old/Info.plist"), "keep") << bad;
        EXPECT_TRUE(entries(workFolder.path()).empty()) << "no log for " << bad;
    }
    EXPECT_EQ(catalogue()->current_backuper(), nullptr);
}

} // namespace
