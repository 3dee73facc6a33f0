#ifndef LOOMFIX_TESTS_MQQFIXTURES_H
#define LOOMFIX_TESTS_MQQFIXTURES_H

#include <string>
#include <vector>

#include <QByteArray>

#include <gtest/gtest.h>

#include "LoopbackHttp.h"
#include "MqqDbFixtures.h"
#include "ReportRecorder.h"
#include "TempDir.h"
#include "report_channel.h"

namespace testsupport {

// The portrait service's answer for one number: "portraitCallBack(", an
// object whose key is the number and whose array holds name as its seventh
// element, and ")", in GB2312.
QByteArray portraitReply(const std::string &number, const QString &name);
// Routes the portrait query of number to name (in time).
void answerNickname(const std::string &number, const QString &name);

// Reports go to the test's recorder; routes of the loopback server start
// empty, so that every portrait query answers 404 at once.
class MqqTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loopback().clear();
        channel->set_notify_callback(recorder.callback());
    }
    void TearDown() override { channel->set_notify_callback(nullptr); }

    std::shared_ptr<commom::details::report_channel> channel =
        commom::utils::singleton<commom::details::report_channel>::instance_ptr();
    ReportRecorder recorder;
    TempDir dir;
};

} // namespace testsupport

#endif
