#ifndef LOOMFIX_TESTS_SHELL_WAIT_UNTIL_H
#define LOOMFIX_TESTS_SHELL_WAIT_UNTIL_H

#include <QElapsedTimer>
#include <QTest>

namespace uitest {

// Runs the event loop until done holds; false when it did not within the limit.
template <typename Done>
bool waitUntil(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace uitest

#endif
