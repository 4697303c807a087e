/*
 * Drives a Coalescer with a manual clock and checks when scheduled actions run: the first at once,
 * later ones held until the window ends, with the newest replacing the one before. Each action
 * notes its name and the elapsed time in a shared list, which the tests compare with exact times.
 * The clock's sleeper count shows whether a window's task is still asleep after its coalescer is
 * gone.
 */
#include "KorvaneApp/Runtime/Coalescer.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"

#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct CoalescerTest : GuiThreadFixture {
    std::vector<std::pair<std::string, Clock::Duration>> runs;
    std::function<void()> action(std::string name) {
        // The name is copied into the closure because the action may run long after this call; the
        // time is read when it runs, not when it is scheduled.
        return [this, name] { runs.emplace_back(name, elapsed()); };
    }
};

TEST_F(CoalescerTest, ABurstRunsTheFirstAtOnceAndTheLastAtTheWindowsEnd) {
    Coalescer coalescer(400ms, clock);
    coalescer.schedule(action("A"));
    clock.advance(5ms);
    coalescer.schedule(action("B"));
    clock.advance(5ms);
    coalescer.schedule(action("C"));
    // A ran at 0 ms and opened a window to 400 ms. C replaced B at 10 ms, ran at 400 ms and opened
    // a second window to 800 ms. The clock now stands at 1010 ms, so D below runs at once.
    clock.advance(1s);
    using Runs = std::vector<std::pair<std::string, Clock::Duration>>;
    EXPECT_EQ(runs, (Runs{{"A", 0ms}, {"C", 400ms}}));
    EXPECT_FALSE(coalescer.waiting()) << "the window C opened has closed at 800 ms";

    coalescer.schedule(action("D"));
    EXPECT_EQ(runs.back(), std::make_pair(std::string("D"), Clock::Duration(1010ms)));
}

TEST_F(CoalescerTest, ASingleRequestRunsAtOnceAndNothingRunsAtTheWindowsEnd) {
    Coalescer coalescer(400ms, clock);
    coalescer.schedule(action("A"));
    EXPECT_TRUE(coalescer.waiting());
    clock.advance(400ms);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_FALSE(coalescer.waiting());
}

TEST_F(CoalescerTest, RunningThePendingActionEarlyKeepsTheWindowOpen) {
    Coalescer coalescer(400ms, clock);
    coalescer.runPending();
    EXPECT_TRUE(runs.empty()) << "nothing pending, nothing runs";
    coalescer.schedule(action("A"));
    coalescer.schedule(action("B"));
    clock.advance(100ms);
    coalescer.runPending();
    // The first call used B up, so this one finds nothing to run.
    coalescer.runPending();
    coalescer.schedule(action("C"));
    clock.advance(1s);
    using Runs = std::vector<std::pair<std::string, Clock::Duration>>;
    EXPECT_EQ(runs, (Runs{{"A", 0ms}, {"B", 100ms}, {"C", 400ms}}))
        << "B runs once, when asked; C still waits for the window's end";
}

TEST_F(CoalescerTest, CancelDropsThePendingActionAndTheNextRequestRunsAtOnce) {
    Coalescer coalescer(400ms, clock);
    coalescer.schedule(action("A"));
    coalescer.schedule(action("B"));
    clock.advance(100ms);
    // Cancelling also closes the window, which is why C runs at 100 ms instead of waiting for 400
    // ms.
    coalescer.cancel();
    EXPECT_FALSE(coalescer.waiting());
    coalescer.schedule(action("C"));
    clock.advance(1s);
    using Runs = std::vector<std::pair<std::string, Clock::Duration>>;
    EXPECT_EQ(runs, (Runs{{"A", 0ms}, {"C", 100ms}}));
}

TEST_F(CoalescerTest, AReleasedCoalescerNeverRunsItsPendingAction) {
    auto coalescer = std::make_unique<Coalescer>(400ms, clock);
    coalescer->schedule(action("A"));
    coalescer->schedule(action("B"));
    coalescer.reset();
    clock.advance(1s);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(clock.sleeperCount(), 0u) << "the window's task ended";
}

TEST_F(CoalescerTest, ADestroyedCoalescerStopsItsWindowsSleepAtOnce) {
    auto coalescer = std::make_unique<Coalescer>(400ms, clock);
    coalescer->schedule(action("A"));
    // The window's task has to run up to its sleep first, otherwise there would be no sleeper to
    // count.
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 1u);
    coalescer.reset();
    loop.runUntilIdle();
    EXPECT_EQ(clock.sleeperCount(), 0u) << "no sleep of a gone coalescer may stay armed";
}

TEST_F(CoalescerTest, ACoalescerDestroyedByItsOwnPendingActionOpensNoNewWindow) {
    auto coalescer = std::make_unique<Coalescer>(400ms, clock);
    coalescer->schedule(action("A"));
    coalescer->schedule([&] {
        runs.emplace_back("B", elapsed());
        // The action destroys the coalescer that is running it, so the code after the action must
        // not touch the object again.
        coalescer.reset();
    });
    clock.advance(400ms);
    loop.runUntilIdle();
    EXPECT_EQ(runs.size(), 2u);
    EXPECT_EQ(clock.sleeperCount(), 0u) << "no window may open for a coalescer that is gone";
}

} // namespace
