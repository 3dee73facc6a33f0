#ifndef LOOMFIX_TESTS_BACKUP_RECORDINGTEST_H
#define LOOMFIX_TESTS_BACKUP_RECORDINGTEST_H

#include <memory>

#include <gtest/gtest.h>

#include "ReportRecorder.h"
#include "TempDir.h"
#include "backup_manage.h"

// A test whose reports reach its own recorder, with a fresh folder.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { catalogue->notify_callback = recorder.callback(); }
    void TearDown() override { catalogue->notify_callback = nullptr; }

    std::shared_ptr<commom::details::backup_manage> catalogue =
        commom::utils::singleton<commom::details::backup_manage>::instance_ptr();
    testsupport::ReportRecorder recorder;
    testsupport::TempDir dir;
};

#endif
