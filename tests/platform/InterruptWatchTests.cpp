// Ctrl-C and termination requests for command-line runs: they reach the watch's callback, and the
// wake-up with which the watch ends is never taken for one.
#include "platform/InterruptWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace lumidex::platform {
namespace {

TEST(InterruptWatch, EndingTheWatchIsNoInterrupt)
{
    std::atomic<int> calls {0};
    for (int round = 0; round < 3; ++round) {
        const InterruptWatch watch([&calls] { ++calls; });
        EXPECT_FALSE(watch.interrupted());
    }
    EXPECT_EQ(calls.load(), 0);
}

// In a process of its own, so that no thread of the test program that left the signal unblocked
// receives it.
TEST(InterruptWatch, ARequestReachesTheCallbackOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> calls {0};
            {
                const InterruptWatch watch([&calls] { ++calls; });
                ::kill(::getpid(), SIGTERM);
                for (int wait = 0; wait < 2000 && !watch.interrupted(); ++wait) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            std::_Exit(calls.load() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace lumidex::platform
