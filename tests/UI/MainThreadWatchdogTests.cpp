// The main loop's watchdog, which every hostile row is held to: it sees the main thread kept from
// its events, whether by work or by a wait, and not the time the thread only waited for a
// processor that other work held.
#include "testing/qt/MainThreadWatchdog.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using korvane::testing::MainThreadWatchdog;
using namespace std::chrono_literals;

namespace {

void spinFor(std::chrono::milliseconds length) {
    const auto until = std::chrono::steady_clock::now() + length;
    volatile std::uint64_t sum = 0;
    while (std::chrono::steady_clock::now() < until) {
        sum = sum + 1;
    }
}

std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Work that takes this thread `length` of a processor, however long the clock says it lasted.
void workFor(std::chrono::milliseconds length) {
    const auto start = threadProcessorTime();
    while (threadProcessorTime() - start < length) {
        spinFor(1ms);
    }
}

TEST(MainThreadWatchdog, SeesTheMainThreadKeptByWorkOrAWaitButNotByTheMachinesLoad) {
    {
        MainThreadWatchdog watchdog;
        QTest::qWait(30);
        workFor(300ms);
        QTest::qWait(30);
        EXPECT_GE(watchdog.longestBlock(), 250ms) << "working";
    }
    {
        MainThreadWatchdog watchdog;
        QTest::qWait(30);
        std::this_thread::sleep_for(300ms);
        QTest::qWait(30);
        EXPECT_GE(watchdog.longestBlock(), 250ms) << "waiting";
    }
    {
        // Work that takes the main thread 80 ms of a processor, done while four busy threads a
        // processor share them: it lasts longer on the clock, but only the work is the block.
        std::atomic<bool> stop = false;
        std::vector<std::thread> load;
        for (unsigned i = 0; i < 4 * std::max(1u, std::thread::hardware_concurrency()); ++i) {
            load.emplace_back([&] {
                while (!stop) {
                    spinFor(5ms);
                }
            });
        }
        MainThreadWatchdog watchdog;
        QTest::qWait(30);
        const auto began = std::chrono::steady_clock::now();
        workFor(80ms);
        const auto lasted = std::chrono::steady_clock::now() - began;
        QTest::qWait(30);
        const auto longest = watchdog.longestBlock();
        stop = true;
        for (auto& thread : load) {
            thread.join();
        }
        EXPECT_GE(longest, 60ms) << "the work itself";
        EXPECT_LT(longest, 200ms) << "80 ms of work that lasted "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(lasted).count()
                                  << " ms";
    }
}

} // namespace
