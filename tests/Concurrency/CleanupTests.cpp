/*
 * Checks withCleanup(), which awaits a body, runs a cleanup whatever way the body ended, and then
 * passes on the body's value or error. A cleanup may take the failure as an exception_ptr or take
 * nothing, and may be a plain call or something to await. Most tests let a spawned task reach its
 * wait, then move the manual clock or cancel the task; the last one uses a real thread pool
 * instead. A cleanup's own failure reaches the caller only when the body gave a value.
 */
#include "Concurrency/Cleanup.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct CleanupTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};

    // What the cleanup saw, each time it ran.
    std::vector<std::exception_ptr> seen;

    // A null pointer is recorded when the body gave a value, so seen holds an entry for each run,
    // failed or not.
    auto recordingCleanup() {
        return [this](const std::exception_ptr& failure) { seen.push_back(failure); };
    }
};

std::string messageOf(const std::exception_ptr& error) {
    if (!error) {
        return "(no failure)";
    }
    try {
        // An exception_ptr cannot be read directly, so the exception is thrown again to get at its
        // text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

// Each case runs its body under two nested cleanups, one told the outcome and one not, and expects
// each to run exactly once. The unique_ptr value shows that a move-only result passes through
// both.
TEST_F(CleanupTest, RunsOnceOnEveryWayOutAndPassesTheOutcomeOn) {
    const struct {
        const char* name;
        std::function<Async<std::unique_ptr<int>>(Clock&)> body;
        bool cancel;
        const char* failure; // nullptr: the value 7 comes through
    } cases[] = {
        {"value", [](Clock&) -> Async<std::unique_ptr<int>> { co_return std::make_unique<int>(7); }, false,
         nullptr},
        {"value after a wait",
         [](Clock& clock) -> Async<std::unique_ptr<int>> {
             co_await clock.sleep(1s);
             co_return std::make_unique<int>(7);
         },
         false, nullptr},
        {"failure after a wait",
         [](Clock& clock) -> Async<std::unique_ptr<int>> {
             co_await clock.sleep(1s);
             throw std::runtime_error("body failed");
         },
         false, "body failed"},
        // A callable that fails before it has made its coroutine.
        {"failure before starting",
         [](Clock&) -> Async<std::unique_ptr<int>> { throw std::runtime_error("could not start"); }, false,
         "could not start"},
        {"cancellation in a wait",
         [](Clock& clock) -> Async<std::unique_ptr<int>> {
             // Far longer than the 1s the clock moves, so only the cancellation can end this wait.
             co_await clock.sleep(1h);
             co_return std::make_unique<int>(7);
         },
         true, "cancelled"},
    };
    for (const auto& c : cases) {
        seen.clear();
        int plainRuns = 0;
        // One cleanup told the outcome, around one that is not.
        auto task = spawn(loop, [&]() -> Async<int> {
            auto value = co_await withCleanup(
                [&] { return withCleanup([&] { return c.body(clock); }, [&] { ++plainRuns; }); },
                recordingCleanup());
            co_return *value;
        });
        // A body that waits is now in its sleep, so the cancel below hits it there and the 1s step
        // ends the shorter waits.
        loop.runUntilIdle();
        if (c.cancel) {
            task.cancel();
        }
        clock.advance(1s);
        ASSERT_TRUE(task.isFinished()) << c.name;
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(plainRuns, 1) << c.name;
        if (!c.failure) {
            EXPECT_EQ(loop.run(task), 7) << c.name;
            EXPECT_FALSE(seen[0]) << c.name;
            continue;
        }
        try {
            loop.run(task);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const CancellationError&) {
            // The table's "cancelled" only marks the case as failing; the error is told by its
            // type here, not by its text.
            EXPECT_TRUE(c.cancel) << c.name;
            EXPECT_TRUE(isCancellation(seen[0])) << c.name;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.failure) << c.name;
            EXPECT_EQ(messageOf(seen[0]), c.failure) << c.name;
        }
    }
}

TEST_F(CleanupTest, AnAwaitedCleanupEndsBeforeTheCallerGoesOn) {
    // The cleanup waits on the clock; the caller sees the outcome only once it is done.
    for (bool failing : {false, true}) {
        bool cleaned = false;
        auto task = spawn(loop, [&]() -> Async<int> {
            co_return co_await withCleanup(
                [&]() -> Async<int> {
                    if (failing) {
                        throw std::runtime_error("body failed");
                    }
                    co_return 7;
                },
                [&]() -> Async<void> {
                    co_await clock.sleep(5s);
                    cleaned = true;
                });
        });
        loop.runUntilIdle();
        // One millisecond short of the cleanup's 5s: the body is already over, so only the cleanup
        // can hold the task back.
        clock.advance(5s - 1ms);
        EXPECT_FALSE(task.isFinished()) << failing;
        clock.advance(1ms);
        ASSERT_TRUE(task.isFinished()) << failing;
        EXPECT_TRUE(cleaned);
        if (failing) {
            EXPECT_THROW(loop.run(task), std::runtime_error);
        } else {
            EXPECT_EQ(loop.run(task), 7);
        }
    }
}

TEST_F(CleanupTest, ACancelledTaskStillAwaitsWhatItsCleanupWaitsFor) {
    // As a group waits for its children: the child is not cancelled, only the task that waits.
    auto child = spawn(loop, [&]() -> Async<void> { co_await clock.sleep(5s); });
    bool childEnded = false;
    auto task = spawn(loop, [&]() -> Async<void> {
        // The cancel ends this 1h sleep at once, and the cleanup then waits for the child, which
        // ends at 5s: the task is still open at 4s and finished at 5s.
        co_await withCleanup([&]() -> Async<void> { co_await clock.sleep(1h); },
                             [&]() -> Async<void> {
                                 co_await child;
                                 childEnded = child.isFinished();
                             });
    });
    loop.runUntilIdle();
    task.cancel();
    clock.advance(4s);
    EXPECT_FALSE(task.isFinished());
    clock.advance(1s);
    ASSERT_TRUE(task.isFinished());
    EXPECT_TRUE(childEnded);
    EXPECT_THROW(loop.run(task), CancellationError);
}

TEST_F(CleanupTest, AFailingCleanupNeverHidesTheBodysFailure) {
    int runs = 0;
    // Runs one cleanup after a body that gives 7, one that throws and one that is cancelled, and
    // returns what the caller saw as text. It is generic so that cleanups of different signatures
    // share these cases.
    const auto outcomes = [&](auto cleanup) {
        const auto outcome = [&](std::function<Async<int>()> body, bool cancel) {
            auto task = spawn(loop, [&]() -> Async<int> { co_return co_await withCleanup(body, cleanup); });
            loop.runUntilIdle();
            if (cancel) {
                task.cancel();
            }
            // Long enough for the 1s that the coroutine cleanup sleeps before it throws.
            clock.advance(1h);
            try {
                return std::to_string(loop.run(task));
            } catch (const CancellationError&) {
                return std::string("cancelled");
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        };
        runs = 0;
        std::vector<std::string> seen;
        // After a value, the cleanup's failure is what the caller gets.
        seen.push_back(outcome([]() -> Async<int> { co_return 7; }, false));
        seen.push_back(outcome([]() -> Async<int> { throw std::runtime_error("body failed"); }, false));
        seen.push_back(outcome(
            [this]() -> Async<int> {
                co_await clock.sleep(1h);
                co_return 7;
            },
            true));
        EXPECT_EQ(runs, 3);
        return seen;
    };
    const std::vector<std::string> expected{"cleanup failed", "body failed", "cancelled"};
    EXPECT_EQ(outcomes([&] {
                  ++runs;
                  throw std::logic_error("cleanup failed");
              }),
              expected);
    EXPECT_EQ(outcomes([&](const std::exception_ptr&) {
                  ++runs;
                  throw std::logic_error("cleanup failed");
              }),
              expected);
    EXPECT_EQ(outcomes([&]() -> Async<void> {
                  // Counted before the sleep, so a run is seen even if the wait is cut short.
                  ++runs;
                  co_await clock.sleep(1s);
                  throw std::logic_error("cleanup failed");
              }),
              expected);
}

TEST_F(CleanupTest, TheCleanupRunsWhereTheBodyEndedAndMayMoveTheTaskBack) {
    // The way a call on another executor returns to its caller's, whatever the body's outcome.
    ThreadPool pool(2);
    for (bool failing : {false, true}) {
        bool cleanupOnPool = false;
        bool backOnLoop = false;
        auto task = spawn(loop, [&]() -> Async<void> {
            // The error is caught inside the task so that the line after the handler runs for both
            // outcomes.
            try {
                co_await withCleanup(
                    [&]() -> Async<void> {
                        // No switch back follows, so the body ends on a pool thread, whether it
                        // throws or not.
                        co_await switchTo(pool);
                        if (failing) {
                            throw std::runtime_error("body failed");
                        }
                    },
                    [&] {
                        // Read while the cleanup is being called, before the switch it returns is
                        // awaited; that await is what brings the task to the loop.
                        cleanupOnPool = !loop.isCurrent();
                        return switchTo(loop);
                    });
            } catch (const std::runtime_error&) {
            }
            backOnLoop = loop.isCurrent();
        });
        loop.run(task);
        EXPECT_TRUE(cleanupOnPool) << failing;
        EXPECT_TRUE(backOnLoop) << failing;
    }
}
