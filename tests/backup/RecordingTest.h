#ifndef LOOMFIX_TESTS_BACKUP_RECORDINGTEST_H
#define LOOMFIX_TESTS_BACKUP_RECORDINGTEST_H

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BackupBuilder.h"
#include "ReaderFixtures.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "WaitUntil.h"
#include "backup.h"
#include "backup_manage.h"

// Waits for the end of the scan started last on the object: its last report
// has been sent and the object let go of; false when it has not ended after a
// minute.
inline bool waitForScanEnd(const std::shared_ptr<commom::details::backup> &object)
{
    return testsupport::waitForEnd(object->scan_finished(), std::chrono::minutes(1));
}

// A test whose reports reach its own recorder, with a fresh folder.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { catalogue->channel().set_notify_callback(recorder.callback()); }
    void TearDown() override { catalogue->channel().set_notify_callback(nullptr); }

    // One failure case of a reader: its backup, the fresh reader that ran
    // over it, and the reports of that run alone.
    template <typename Reader>
    struct ReaderRun {
        testsupport::BackupBuilder builder;
        Reader reader;
        std::vector<testsupport::Report> reports;
    };

    // Runs a fresh Reader over a backup in folder that holds its one file
    // (domain, path, content, storage), or over an empty backup when folder
    // is empty.
    template <typename Reader>
    ReaderRun<Reader> seekOneFileBackup(const std::string &folder, const std::string &domain,
                                        const std::string &path, const std::string &content,
                                        testsupport::BackupBuilder::Storage storage)
    {
        testsupport::ReportRecorder caseRecorder;
        catalogue->channel().set_notify_callback(caseRecorder.callback());
        testsupport::BackupBuilder builder(folder.empty() ? dir.file("empty") : folder);
        if (!folder.empty())
            builder.file(domain, path, content, storage);
        Reader reader = testsupport::readerOf<Reader>(builder);
        reader.seek("");
        catalogue->channel().set_notify_callback(recorder.callback());
        return {std::move(builder), std::move(reader), caseRecorder.reports()};
    }

    std::shared_ptr<commom::details::backup_manage> catalogue =
        commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    testsupport::ReportRecorder recorder;
    testsupport::TempDir dir;
};

#endif
