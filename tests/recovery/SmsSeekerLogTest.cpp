// The SMS seeker on an sms.db read with its write-ahead log, as a phone
// leaves one: the messages shown live are SQLite's read of the pair, each in
// its conversation with its person; the messages the log deleted, and those
// of frames SQLite does not apply, are recovered as deleted, once each; a
// damaged log is said.
#include "LogJudge.h"
#include "SmsFixture.h"
#include "SmsReading.h"
#include "TempDir.h"
#include "WalFixture.h"
#include "common/Incident.h"
#include "sms/SmsSeeker.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace testsupport;
using quelt::common::Incident;
using quelt::sqlite::isms::SmsSeeker;

namespace {

const unsigned THREADS = 2;
const char *const SAID_SEPARATOR = "; ";

ShownRow messageRow(const std::string &text, const SmsPlace &place, bool live)
{
    return {text, place.conversation + ", from " + place.person, live, text};
}

// The messages a read gives, each where the reader would show it.
std::vector<ShownRow> readMessages(const SmsReading &reading)
{
    std::vector<ShownRow> rows;
    for (const SmsRow &row : reading.messages)
        rows.push_back(messageRow(row.text, reading.placeOf(row.rowid, row.handleId), true));
    return rows;
}

// The seeker's recovery of the file with its log (none: the file alone):
// the messages the reader shows, and what the seeker says.
ReaderRun seek(const std::string &path, const std::string &walPath)
{
    SmsSeeker seeker(path, "", nullptr, walPath);
    Incident incident;
    seeker.seek(THREADS, incident);
    ReaderRun run;
    for (const Incident &told : {incident, seeker.getLiveReadIncident(), seeker.getCarvingIncident()}) {
        if (!told.succeeded())
            run.said += (run.said.empty() ? "" : SAID_SEPARATOR) + told.toString(SAID_SEPARATOR);
    }
    EXPECT_TRUE(incident.succeeded()) << run.said;
    if (!incident.succeeded())
        return run;
    for (const SmsShown &shown : shownMessages(static_cast<sqlite3 *>(seeker.getTargetDb())))
        run.shown.push_back(messageRow(shown.row.text, shown.place, shown.live));
    return run;
}

TEST(SmsSeekerLog, ShowsWhatSQLiteReadsOfThePairAndRecoversWhatTheLogDeleted)
{
    const LoggedSmsDb history = loggedSmsHistory();
    LogReader reader{seek, [](sqlite3 *db) { return readMessages(SmsReading(db)); }, nullptr, {}};
    for (const SmsMessageRow &m : history.changes.transient)
        reader.transient.push_back({m.text, "", false, m.text});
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
