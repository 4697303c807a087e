/*
 * Checks a release callback that falls due 3 seconds after work ends, on a clock moved by hand.
 * The tests feed busy and settled states through `observe`, advance the clock and count the calls
 * in `releases`.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/hub/SettledRelease.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace std::chrono_literals;

class HubSettledReleaseTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    int releases = 0;
    SettledRelease settled{clock, loop, 3s, [this] { releases += 1; }};

    // Running the loop until idle lets a newly started wait go to sleep on the clock before the
    // test advances it.
    void observe(bool busy) {
        settled.observe(busy);
        loop.runUntilIdle();
    }
};

TEST_F(HubSettledReleaseTest, ReleasesOnceTheDelayAfterWorkEnds) {
    observe(false);
    clock.advance(10s);
    EXPECT_EQ(releases, 0) << "a hub that never worked has nothing to give back";
    observe(true);
    observe(true);
    observe(false);
    observe(false);
    // Two settled states ask for one release: the count is 0 at 2999 ms and 1, not 2, at 3000 ms.
    clock.advance(2999ms);
    EXPECT_EQ(releases, 0);
    clock.advance(1ms);
    EXPECT_EQ(releases, 1) << "due exactly the delay after the first settled state";
    observe(false);
    clock.advance(10s);
    EXPECT_EQ(releases, 1) << "settled states after it ask for nothing more";
    observe(true);
    observe(false);
    clock.advance(3s);
    EXPECT_EQ(releases, 2) << "each batch that ends is released after";
    loop.run(settled.shutdown());
}

TEST_F(HubSettledReleaseTest, WorkInsideTheDelayPutsTheReleaseOff) {
    observe(true);
    observe(false);
    clock.advance(2s);
    observe(true);
    // Only 1 s of the first delay was left, so a wait that survived the new work would show here.
    clock.advance(10s);
    EXPECT_EQ(releases, 0) << "the hub is busy again";
    observe(false);
    clock.advance(3s);
    EXPECT_EQ(releases, 1);
    loop.run(settled.shutdown());
}

TEST_F(HubSettledReleaseTest, NothingRunsAfterShutdown) {
    observe(true);
    observe(false);
    loop.run(settled.shutdown());
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the shutdown awaited the sleeping wait";
    clock.advance(10s);
    observe(true);
    observe(false);
    clock.advance(10s);
    EXPECT_EQ(releases, 0);
}

} // namespace
} // namespace korvane
