/*
 * Steps a manual clock through a throttle with a 100 ms interval and counts its wake-ups. A caller
 * asks request() and, when told yes, emits and reports it with emitted(), which starts the
 * interval anew; a refused request leaves a sleeping wake-up behind that calls back once the
 * interval is over.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/EmissionThrottle.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;

class HubEmissionThrottleTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    int wakes = 0;
    EmissionThrottle throttle{clock, loop, 100ms, [this] { wakes += 1; }};

    // What the hub does on each request: emit when due.
    int emitIfDue() {
        if (throttle.request()) {
            throttle.emitted();
            return 1;
        }
        return 0;
    }
};

TEST_F(HubEmissionThrottleTest, HoldsChangesInsideTheIntervalAndWakesOnceAtItsEnd) {
    EXPECT_EQ(emitIfDue(), 1) << "the first change after a quiet spell goes out at once";
    clock.advance(30ms);
    EXPECT_EQ(emitIfDue(), 0);
    EXPECT_EQ(emitIfDue(), 0) << "a burst sets one wake-up";
    // Lets the wake-up task reach its sleep before time moves on, so that the clock has a sleeper
    // to wake.
    loop.runUntilIdle();
    EXPECT_EQ(clock.sleeperCount(), 1u);
    // The emission was at 0 ms, so 30 + 69 makes 99 ms, one short of the interval.
    clock.advance(69ms);
    EXPECT_EQ(wakes, 0);
    clock.advance(1ms);
    EXPECT_EQ(wakes, 1) << "the held emission is due exactly one interval after the last";
    EXPECT_TRUE(throttle.woke());
    throttle.emitted();
    clock.advance(100ms);
    EXPECT_EQ(emitIfDue(), 1) << "after a full interval the next change goes out at once";
    EXPECT_EQ(wakes, 1);
    loop.run(throttle.shutdown());
}

TEST_F(HubEmissionThrottleTest, AnEmissionInBetweenCancelsTheWakeUp) {
    EXPECT_EQ(emitIfDue(), 1);
    clock.advance(10ms);
    EXPECT_EQ(emitIfDue(), 0);
    loop.runUntilIdle();
    // Emits without asking first, as an owner may for a change that cannot wait.
    throttle.emitted();
    loop.runUntilIdle();
    // Well past the 100 ms mark at which the cancelled wake-up was due.
    clock.advance(200ms);
    EXPECT_EQ(wakes, 0);
    loop.run(throttle.shutdown());
}

TEST_F(HubEmissionThrottleTest, NothingIsDueAfterShutdownAndItsWakeUpNeverComes) {
    EXPECT_EQ(emitIfDue(), 1);
    clock.advance(10ms);
    EXPECT_EQ(emitIfDue(), 0);
    loop.runUntilIdle();
    loop.run(throttle.shutdown());
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the shutdown awaited the sleeping wake-up";
    clock.advance(1s);
    EXPECT_EQ(wakes, 0);
    EXPECT_FALSE(throttle.request());
    EXPECT_FALSE(throttle.woke());
}

} // namespace
} // namespace korvane
