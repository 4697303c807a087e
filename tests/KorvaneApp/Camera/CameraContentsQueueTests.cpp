/*
 * Runs a CameraContentsQueue on one test loop with a clock moved by hand, and checks who goes
 * next, how long a busy operation pauses and whether the queue ends up free. The fixture's
 * operations write their name to a shared list as they start, so that list is the order of the
 * turns. A test queues its work, lets the loop go idle, then opens a TurnSignal or advances the
 * clock and reads the list. Each test finishes by asking whether the queue is free, which shows up
 * a turn that was never given back.
 */
#include "Concurrency/CancellationError.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Camera/CameraContentsQueue.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Lane = CameraContentsQueue::Lane;

// The clock takes the loop's settler and the queue takes both, so the declaration order must stay.
// The operations capture this, so a fixture has to outlive the tasks it hands out.
struct QueueFixture {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<CameraContentsQueue> queue =
        CameraContentsQueue::make(clock, defaultBusyRetryDelays(), loop);
    std::vector<std::string> started;

    // An operation that notes its start and finishes at once.
    Task<void> request(Lane lane, std::string name) {
        return spawn(loop, [this, lane, name]() {
            return queue->run(lane, [this, name]() -> Async<void> {
                started.push_back(name);
                co_return;
            });
        });
    }
    // An operation that notes its start and finishes when `release` opens.
    Task<void> heldRequest(std::string name, std::shared_ptr<TurnSignal> release) {
        return spawn(loop, [this, name, release]() {
            return queue->run(Lane::interactive, [this, name, release]() -> Async<void> {
                started.push_back(name);
                // The captures live in the closure and not in the coroutine frame, so the
                // operation object must stay alive until this wait ends.
                co_await release->wait();
            });
        });
    }
    bool isFree() { return loop.run(queue->isFree()); }
};

TEST(CameraContentsQueue, InteractiveWaitersGoBeforeBackgroundOnesAndEachLaneInOrder) {
    QueueFixture f;
    auto release = std::make_shared<TurnSignal>();
    auto detail = f.heldRequest("detail", release);
    // Lets the detail take the turn first, so that everything asked for below has to wait.
    f.loop.runUntilIdle();
    std::vector<Task<void>> waiting;
    for (const char* name : {"thumbnail 1", "thumbnail 2", "thumbnail 3"}) {
        waiting.push_back(f.request(Lane::background, name));
    }
    // Asked for last but expected second, because the lane counts before the order of arrival.
    waiting.push_back(f.request(Lane::interactive, "folder page"));
    f.loop.runUntilIdle();
    EXPECT_EQ(f.started, (std::vector<std::string>{"detail"})) << "nothing overlaps the detail";

    release->open();
    f.loop.run(detail);
    for (auto& task : waiting) {
        f.loop.run(task);
    }
    EXPECT_EQ(f.started, (std::vector<std::string>{"detail", "folder page", "thumbnail 1", "thumbnail 2",
                                                   "thumbnail 3"}));
    EXPECT_TRUE(f.isFree());
}

TEST(CameraContentsQueue, ABusyOperationRunsAgainAfterEachPauseAndKeepsTheQueue) {
    struct Row {
        const char* name;
        int busyAnswers;
        std::vector<Clock::Duration> pauses;
        bool succeeds;
    };
    // Three pauses allow four runs: after three busy answers the fourth run returns the listing,
    // after four the caller gets the error.
    const std::vector<Row> rows = {
        {"busy three times, then done", 3, {300ms, 600ms, 900ms}, true},
        {"busy four times", 4, {300ms, 600ms, 900ms}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QueueFixture f;
        std::vector<Clock::Instant> runs;
        auto task = spawn(f.loop, [&]() {
            return f.queue->run(Lane::interactive, [&]() -> Async<std::string> {
                runs.push_back(f.clock.now());
                // The current run is already counted, so with busyAnswers 3 the sizes 1, 2 and 3
                // throw and 4 gets through.
                if (static_cast<int>(runs.size()) <= row.busyAnswers) {
                    throw CCAPIError::pairingRequired("busy " + std::to_string(runs.size()));
                }
                co_return "listing";
            });
        });
        f.loop.runUntilIdle();
        auto thumbnail = f.request(Lane::background, "thumbnail");
        f.loop.runUntilIdle();
        // The runs fall at 0, 300 and 900 ms, which leaves the operation in its last pause here,
        // with the next run due at 1800 ms.
        f.clock.advance(300ms + 600ms);
        EXPECT_TRUE(f.started.empty()) << "the queue stays held across the pauses";
        f.clock.advance(10s);
        if (row.succeeds) {
            EXPECT_EQ(f.loop.run(task), "listing");
        } else {
            try {
                f.loop.run(task);
                ADD_FAILURE() << "a busy answer after the last pause fails";
            } catch (const CCAPIError& error) {
                // The number in the text tells the runs apart: the caller gets the last error, not
                // the first.
                EXPECT_EQ(error, CCAPIError::pairingRequired("busy 4"));
            }
        }
        ASSERT_EQ(runs.size(), row.pauses.size() + 1);
        for (std::size_t i = 0; i < row.pauses.size(); ++i) {
            EXPECT_EQ(runs[i + 1] - runs[i], row.pauses[i]);
        }
        f.loop.run(thumbnail);
        EXPECT_EQ(f.started, (std::vector<std::string>{"thumbnail"}));
        EXPECT_TRUE(f.isFree());
    }
}

TEST(CameraContentsQueue, AnotherErrorRunsOnceAndFreesTheQueue) {
    QueueFixture f;
    int runs = 0;
    auto failure = f.loop.failure(f.queue->run(Lane::interactive, [&]() -> Async<void> {
        ++runs;
        throw CCAPIError::notActivated();
        // Never reached, but it makes the lambda a coroutine, so the error travels through the
        // Async instead of leaving the call directly.
        co_return;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(std::rethrow_exception(failure), CCAPIError);
    EXPECT_TRUE(f.isFree());
}

// Both for a plain task, whose cancellation the queue sees when the turn comes, and for a task of
// an owner's lifetime, whose awaits end with CancellationError once it is cancelled: there the
// turn is handed to a waiter that throws as it resumes, and it must still pass the turn on.
TEST(CameraContentsQueue, ACallerCancelledWhileWaitingNeverRunsAndPassesItsTurnOn) {
    for (const bool inALifetime : {false, true}) {
        SCOPED_TRACE(inALifetime ? "a task of a lifetime" : "a plain task");
        QueueFixture f;
        // Declared after the fixture and so destroyed before it, while the loop it was given still
        // exists.
        Lifetime owner(f.loop);
        auto release = std::make_shared<TurnSignal>();
        auto detail = f.heldRequest("detail", release);
        f.loop.runUntilIdle();
        auto cancelled = inALifetime ? owner.spawn([&f]() {
            return f.queue->run(Lane::interactive, [&f]() -> Async<void> {
                f.started.push_back("cancelled page");
                co_return;
            });
        })
                                     : f.request(Lane::interactive, "cancelled page");
        // Stands behind the cancelled page, so it can start only once that page's turn has been
        // passed on.
        auto next = f.request(Lane::interactive, "next page");
        f.loop.runUntilIdle();
        cancelled.cancel();
        f.loop.runUntilIdle();
        EXPECT_EQ(f.started, (std::vector<std::string>{"detail"})) << "a cancelled waiter keeps its place";

        release->open();
        f.loop.run(detail);
        EXPECT_THROW(f.loop.run(cancelled), CancellationError);
        f.loop.run(next);
        EXPECT_EQ(f.started, (std::vector<std::string>{"detail", "next page"}));
        EXPECT_TRUE(f.isFree());
    }
}

} // namespace
} // namespace korvane
