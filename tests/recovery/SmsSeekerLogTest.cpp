// The SMS seeker on an sms.db read with its write-ahead log, as a phone
// leaves one: the messages shown live are SQLite's read of the pair, each in
// its conversation with its person; the messages the log deleted, and those
// of frames SQLite does not apply, are recovered as deleted, once each; a
// damaged log is said.
#include "LogJudge.h"
#include "SmsFixture.h"
#include "SmsFlipOracle.h"
#include "SmsReading.h"
#include "TempDir.h"
#include "WalFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

TEST(SmsSeekerLog, ShowsWhatSQLiteReadsOfThePairAndRecoversWhatTheLogDeleted)
{
    const LoggedSmsDb history = loggedSmsHistory();
    const LogReader reader = smsLogReader(history);
    for (LogShape shape : everyLogShape()) {
        SCOPED_TRACE(nameOf(shape));
        const TempDir dir;
        const LoggedDatabase logged = writeLogged(dir.path(), "sms.db", loggedSmsContent(history), shape);
        if (shape == LogShape::CHANGES_IN_LOG) {
            // 105 messages, 7 deleted, in the file; the log deletes ten and
            // adds twelve.
            ASSERT_EQ(SmsReading(logged.path).messages.size(), 98u);
            const PairRead pair(logged.path, logged.walPath);
            ASSERT_EQ(SmsReading(pair.db()).messages.size(), 100u);
        }
        const std::vector<Fault> faults = judgeLogged(reader, logged);
        EXPECT_TRUE(faults.empty()) << describe(faults);
    }
}

} // namespace
