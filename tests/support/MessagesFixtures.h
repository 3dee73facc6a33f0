#ifndef LOOMFIX_TESTS_MESSAGESFIXTURES_H
#define LOOMFIX_TESTS_MESSAGESFIXTURES_H

#include <string>
#include <vector>

#include "ReportRecorder.h"
#include "SmsFixture.h"
#include "SqliteFixture.h"

namespace testsupport {

// A history of three people in two group chats and one one-to-one chat
// (iOS 11 and later, dates in nanoseconds, message n at 01:00 + n - 1
// minutes on 2021-03-01 UTC):
//   handles 1 +8613800138000, 2 +8613900139000, 3 +15551234567;
//   chat 1, no display name, members 1 and 2: 1 "大家好", the owner "我也在",
//     2 "我也来", then two deleted: 2 "deleted in the group..." with its
//     link, 1 "deleted, its link kept..." whose link stays;
//   chat 2 "周末爬山", members 1 and 3: 3 "hiking on Saturday?", the owner
//     "count me in", the owner "deleted reply..." (deleted with its link);
//   chat 3, one-to-one with 3: 3 "just us", the owner "sure" (under handle
//     3, as phones keep it);
//   no chat, handle 0: the owner "no chat at all".
SmsDbContent groupChatsContent();

// What the SMS seeker reports for a source file, each joined by "; ": the
// failure of its seek, the failure that cut a live read short and the failure
// of its message carving ("" for none).
struct SeekerOutcome {
    std::string failure;
    std::string liveReadFailure;
    std::string carvingFailure;
};
SeekerOutcome seekerOutcome(const std::string &sourcePath);

// One row of a stand-in for the SMS result view, with the cells the reader
// reads; the other columns are NULL.
struct ViewRow {
    SqlValue handleId;
    SqlValue address;
    SqlValue obtainWay;
    SqlValue content;
    SqlValue date;
    SqlValue isFromMe = SqlValue::of(0LL);
};

// Writes a database whose table ISMS_ShortMessage has the result view's
// columns, untyped, so that every cell keeps the type it is given.
void writeResultView(const std::string &path, const std::vector<ViewRow> &rows);

// The reports without the progress ticks of one operation (each with its
// whole-scan mirror), whose number depends on the machine's speed.
std::vector<Report> withoutProgressTicks(const std::vector<Report> &reports, int operation);

} // namespace testsupport

#endif
