/*
 * Drives a VideoRunLoop on one test loop with manual time, so a test decides when a video finishes
 * sending. The fixture's callbacks share one queue and one stop flag, and the tests alternate
 * clock.advance, which lets a sleeping send go on, with loop.runUntilIdle, which carries the run
 * to its next sleep.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/video/VideoRunLoop.h"

#include <deque>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

class VideoRunLoopTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::deque<std::string> queued{"a", "b", "c"};
    std::vector<std::string> sent;
    bool stopped = false;
    int ends = 0;
    int starts = 0;
    // Each video takes a second to send.
    VideoRunLoop run{{
        .stopped = [this] { return stopped; },
        .next = [this]() -> std::optional<std::string> {
            if (queued.empty()) {
                return std::nullopt;
            }
            // Only looked at, not popped: send removes the entry after its sleep, so a video
            // counts as queued until it is sent.
            return queued.front();
        },
        .send = [this](std::string id) -> Async<void> {
            co_await clock.sleep(1s);
            queued.pop_front();
            sent.push_back(id);
        },
        .ended = [this] { ++ends; },
    }};

    void ensure() {
        run.ensure([this] {
            // Counts factory calls, so an ensure that finds a run in progress shows as an
            // unchanged number.
            ++starts;
            return spawn(loop, [this]() -> Async<void> { co_await run.run(); });
        });
    }
};

TEST_F(VideoRunLoopTest, OneRunAtATimeSendsEveryQueuedVideoInTurnThenEnds) {
    ensure();
    loop.runUntilIdle();
    ensure();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(run.isRunning());

    // The next send starts its sleep only after the previous one is done, so time moves one second
    // per video.
    for (int second = 0; second < 3; ++second) {
        clock.advance(1s);
        loop.runUntilIdle();
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(run.isRunning());

    // Once it has ended, the next start is a new run.
    queued.push_back("d");
    ensure();
    EXPECT_EQ(starts, 2);
    clock.advance(1s);
    loop.run(spawn(loop, [this]() -> Async<void> { co_await run.finished(); }));
    EXPECT_EQ(sent.back(), "d");
    EXPECT_EQ(ends, 2);
}

TEST_F(VideoRunLoopTest, AStopEndsTheRunAfterTheVideoBeingSentAndTheRestWait) {
    ensure();
    loop.runUntilIdle();
    Task<void> waiting = spawn(loop, [this]() -> Async<void> { co_await run.finished(); });
    // The stop arrives while "a" sleeps inside send. That send still completes a second later, and
    // "b" and "c" are never taken.
    stopped = true;
    loop.runUntilIdle();
    EXPECT_FALSE(waiting.isFinished());

    clock.advance(1s);
    loop.run(waiting);
    EXPECT_EQ(sent, (std::vector<std::string>{"a"}));
    EXPECT_EQ(queued, (std::deque<std::string>{"b", "c"}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(run.isRunning());
    // Without a run, there is nothing to wait for.
    loop.run(spawn(loop, [this]() -> Async<void> { co_await run.finished(); }));
}

} // namespace
