#ifndef LOOMFIX_TESTS_QTWAITUNTIL_H
#define LOOMFIX_TESTS_QTWAITUNTIL_H

#include <QTest>

#include "WaitUntil.h"

namespace testsupport {

// For a state that the Qt event loop of this thread brings about: runs the
// loop between the asks.
template <typename Done>
bool waitUntilProcessingEvents(Done done, std::chrono::milliseconds limit)
{
    return pollUntil(done, limit, [] { QTest::qWait(static_cast<int>(POLL_STEP.count())); });
}

// For work that hands out a completion handle and reports to this thread's
// event loop: runs the loop until the work has ended.
inline bool waitForEndProcessingEvents(const std::shared_future<void> &end, std::chrono::milliseconds limit)
{
    return waitUntilProcessingEvents([&end] { return hasEnded(end); }, limit);
}

} // namespace testsupport

#endif
