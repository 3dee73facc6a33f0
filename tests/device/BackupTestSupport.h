#ifndef LOOMFIX_TESTS_DEVICE_BACKUPTESTSUPPORT_H
#define LOOMFIX_TESTS_DEVICE_BACKUPTESTSUPPORT_H

#include "common/CommonLogger.h"
#include "common/FileSystemFacility.h"
#include "DeviceTestSupport.h"
#include "FakeBackupLink.h"
#include "ImsDeviceBackuper.h"
#include "TempDir.h"

#include <sys/stat.h>

#include <cstdio>
#include <sstream>

namespace devicetest {

// A udid of its own for every run, so that a late detach of an earlier
// test's phone never reaches this run's backuper.
inline std::string freshUdid()
{
    static int counter = 0;
    char text[32];
    std::snprintf(text, sizeof text, "00008030-000b2222%08x", ++counter);
    return text;
}

inline plist_t text(const std::string &value)
{
    return plist_new_string(value.c_str());
}

inline plist_t list(const std::vector<std::string> &values)
{
    plist_t node = plist_new_array();
    for (const std::string &value : values)
        plist_array_append_item(node, text(value));
    return node;
}

// The property list of an XML file.
inline testsupport::PlistPtr readPlistFile(const std::string &path)
{
    const std::string bytes = testsupport::readFile(path);
    plist_t node = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
    return testsupport::ownPlist(node);
}

// Sends one instruction and reads its answer.
inline testsupport::LinkStatus ask(testsupport::FakeBackupLink &link, const std::string &name,
                                   std::vector<plist_t> items)
{
    link.instruction(name, std::move(items));
    return link.readStatus();
}

// A backuper with short lock waits, so that lock failures come quickly.
class TestBackuper : public quelt::ims::ImsDeviceBackuper {
public:
    TestBackuper(const std::string &udid, const std::string &root, uint32_t receiveRetries = 30)
        : ImsDeviceBackuper(udid, "backup", root, Limits{3, 10, receiveRetries})
    {
    }
};

// What the callbacks of one run received.
struct RunRecord {
    std::vector<std::string> messages;
    std::vector<double> overall;
    std::vector<std::pair<unsigned int, unsigned int>> received;
    int completed = 0;
};

// An attached fake phone, a backup root, a backuper with a log file and
// recording callbacks.
class BackupRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        phone.attach();
        subscribeToDeviceEvents();
        logger.open(logPath, quelt::common::CommonLogger::LogMode::NORMAL, true);
        watch(backuper);
    }

    void watch(quelt::ims::ImsDeviceBackuper &object)
    {
        object.setLog(logger);
        object.registerProgressMessageCallback([this](const std::string &text) { run.messages.push_back(text); });
        object.registerProgressOverallCallback([this](double value) { run.overall.push_back(value); });
        object.registerProgressReceiveFilesCallback(
            [this](unsigned int done, unsigned int total) { run.received.emplace_back(done, total); });
        object.registerCompletedCallback([this] { ++run.completed; });
    }

    // Runs a backup against the script and waits until the script is over.
    void runBackup(std::function<void(testsupport::FakeBackupLink &)> script)
    {
        testsupport::installBackupScript(phone, std::move(script));
        backuper.backup(incident);
        if (phone.waitForEvent("backup request", std::chrono::milliseconds(0))) {
            EXPECT_TRUE(phone.waitForEvent("backup script done", WAIT));
        }
    }

    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::readFile(logPath));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string backupPath(const std::string &path) const { return root.path() + "/" + udid + "/" + path; }
    bool exists(const std::string &path) const
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }

    const std::string udid = freshUdid();
    testsupport::FakePhone phone{udid};
    testsupport::TempDir root;
    testsupport::TempDir logFolder;
    const std::string logPath = logFolder.file(udid + ".log");
    quelt::common::CommonLogger logger;
    TestBackuper backuper{udid, root.path()};
    quelt::common::Incident incident;
    RunRecord run;
};

} // namespace devicetest

#endif
