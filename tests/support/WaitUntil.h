#ifndef LOOMFIX_TESTS_WAITUNTIL_H
#define LOOMFIX_TESTS_WAITUNTIL_H

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace testsupport {

// How often a wait asks its condition again.
const std::chrono::milliseconds POLL_STEP(10);

// Asks done until it holds, calling pause between two asks; false when it
// still does not hold once limit has passed.
template <typename Done, typename Pause>
bool pollUntil(Done done, std::chrono::milliseconds limit, Pause pause)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pause();
    }
    return true;
}

// For a state that other threads change and no signal announces: sleeps
// between the asks.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds limit)
{
    return pollUntil(done, limit, [] { std::this_thread::sleep_for(POLL_STEP); });
}

// Whether a completion handle is ready now; false for a handle of no work.
inline bool hasEnded(const std::shared_future<void> &end)
{
    return end.valid() && end.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// For work that hands out a completion handle: false when the handle is of no
// work or the work has not ended once limit has passed.
inline bool waitForEnd(const std::shared_future<void> &end, std::chrono::milliseconds limit)
{
    return end.valid() && end.wait_for(limit) == std::future_status::ready;
}

// Runs work on a thread of its own; false when it has not finished once
// limit has passed. Such a thread is left behind (detached), so that a test
// of something that must not block fails instead of hanging; work should
// own what it touches.
inline bool finishesWithin(std::function<void()> work, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(limit) == std::future_status::ready;
}

} // namespace testsupport

#endif
