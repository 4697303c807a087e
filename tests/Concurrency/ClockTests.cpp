/*
 * Checks when a sleep on a clock ends and what it reports. Most cases run coroutines on a single
 * loop against a clock that moves only through advance, so they take no real time. They share an
 * order: spawn the task, run the loop until idle so that the task is asleep, then advance or
 * cancel. The last case uses the real clock.
 */
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct ManualClockTest : ::testing::Test {
    // Declared before the clock, whose initializer calls settler() on it.
    TestLoop loop;
    ManualClock clock{loop.settler()};
};

TEST_F(ManualClockTest, AdvanceWakesSleepersInDeadlineOrderAtTheirOwnInstants) {
    std::vector<std::pair<std::string, Clock::Duration>> woke;
    auto sleeper = [&](std::string name, Clock::Duration d) {
        // Copies name and d, because the coroutine runs after sleeper has returned and its
        // parameters are gone.
        spawn(loop, [&, name, d]() -> Async<void> {
            co_await clock.sleep(d);
            woke.emplace_back(name, clock.now().time_since_epoch());
        });
    };
    sleeper("c", 3s);
    sleeper("a", 1s);
    sleeper("b", 2s);
    sleeper("a2", 1s);
    // Brings all four tasks to their sleep while the clock still reads zero; advancing first would
    // leave no sleeper to wake.
    loop.runUntilIdle();
    clock.advance(10s);
    // Each entry holds the sleeper's own deadline, not the 10s the clock ends at, and the tie at
    // 1s keeps the order of spawning.
    std::vector<std::pair<std::string, Clock::Duration>> expected{
        {"a", 1s}, {"a2", 1s}, {"b", 2s}, {"c", 3s}};
    EXPECT_EQ(woke, expected);
    EXPECT_EQ(clock.now().time_since_epoch(), 10s);
}

TEST_F(ManualClockTest, ASleeperWokenDuringAnAdvanceCanSleepAgainWithinIt) {
    std::vector<Clock::Duration> ticks;
    spawn(loop, [&]() -> Async<void> {
        for (int i = 0; i < 3; ++i) {
            co_await clock.sleep(400ms);
            ticks.push_back(clock.now().time_since_epoch());
        }
    });
    loop.runUntilIdle();
    clock.advance(1s);
    // The third sleep starts at 800ms and is due at 1200ms, past this advance; the next 200ms
    // reaches it exactly.
    EXPECT_EQ(ticks, (std::vector<Clock::Duration>{400ms, 800ms}));
    clock.advance(200ms);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(ManualClockTest, SleepEndsBeforeItsDeadlineOnlyByCancellation) {
    auto task = spawn(loop, [&]() -> Async<SleepEnd> { co_return co_await clock.sleepReporting(1s); });
    loop.runUntilIdle();
    clock.advance(999ms);
    EXPECT_FALSE(task.isFinished());
    clock.advance(1ms);
    EXPECT_EQ(loop.run(task), SleepEnd::elapsed);

    auto cancelled = spawn(loop, [&]() -> Async<SleepEnd> { co_return co_await clock.sleepReporting(1s); });
    loop.runUntilIdle();
    // The clock stays at 1s, short of this sleep's deadline of 2s, so only the cancel can end it.
    cancelled.cancel();
    EXPECT_EQ(loop.run(cancelled), SleepEnd::cancelled);
}

TEST_F(ManualClockTest, AnAlreadyCancelledTaskDoesNotSleep) {
    auto task = spawn(loop, [&]() -> Async<void> {
        currentTask().cancel();
        co_await clock.sleep(1s);
    });
    EXPECT_THROW(loop.run(task), CancellationError);
    // Shows that the refused sleep left no entry behind in the clock.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(ContinuousClockTest, SleepsForRealAndCancelsEarly) {
    TestLoop loop;
    ContinuousClock& clock = ContinuousClock::shared();
    auto before = clock.now();
    loop.run([&]() -> Async<void> { co_await clock.sleep(2ms); });
    // Only a lower bound, since a real sleep may overrun.
    EXPECT_GE(clock.now() - before, 2ms);

    auto longSleep = spawn(loop, [&]() -> Async<SleepEnd> { co_return co_await clock.sleepReporting(1h); });
    loop.runUntilIdle();
    longSleep.cancel();
    EXPECT_EQ(loop.run(longSleep, 2s), SleepEnd::cancelled);
}

} // namespace
