#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "ShutdownGate.h"

namespace {

TEST(ShutdownGate, ClosingWaitsForCallsInsideAndRefusesLaterOnes)
{
    ShutdownGate gate;
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        ShutdownGate::Pass pass = gate.enter();
        ASSERT_TRUE(pass);
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    while (!inside)
        std::this_thread::yield();
    gate.close();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(gate.isClosed());
    EXPECT_FALSE(gate.enter());
    worker.join();
}

TEST(ShutdownGate, ClosingFromInsideAPassDoesNotWaitForItself)
{
    ShutdownGate gate;
    ShutdownGate::Pass pass = gate.enter();
    ASSERT_TRUE(pass);
    gate.close();
    EXPECT_FALSE(gate.enter());
}

} // namespace
