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

} // namespace testsupport

#endif
