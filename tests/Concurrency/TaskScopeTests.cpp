/*
 * Checks that a TaskScope accounts for the tasks spawned into it, first directly and then through
 * an actor that owns background work. Tasks are parked on the manual clock, after which shutdown,
 * join or cancelAll is called and the scope's size and the tasks' own traces are compared.
 * Shutdown ends the work early, while join lets it run to its end and leaves the scope open. Tests
 * that need started tasks let the loop go idle first, since a task cancelled before its first turn
 * would never reach its cleanup.
 */
#include "Concurrency/Actor.h"
#include "Concurrency/ActorWakeUp.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TaskScope.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct TaskScopeTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    TaskScope scope;
};

TEST_F(TaskScopeTest, ShutdownCancelsEveryTaskAndReturnsOnlyOnceTheirWayOutHasRun) {
    std::string log;
    for (char name : {'a', 'b'}) {
        scope.spawn(loop, [&, name]() -> Async<void> {
            co_await withCleanup([&]() -> Async<void> { co_await clock.sleep(10s); },
                                 [&, name]() -> Async<void> {
                                     // A hop and a worker job: the way out takes turns of its own.
                                     co_await switchTo(loop);
                                     // Leaves the loop's thread, so a shutdown that merely drained
                                     // the turns already queued on the loop would return before
                                     // the name is logged.
                                     co_await switchTo(ThreadPool::shared());
                                     co_await switchTo(loop);
                                     log += name;
                                 });
        });
    }
    loop.runUntilIdle();
    // Both tasks must be asleep inside withCleanup before shutdown, otherwise there would be no
    // way out to wait for.
    ASSERT_EQ(clock.sleeperCount(), 2u);
    loop.run(scope.shutdown());
    // In either order: the worker hop lets the two ways out pass each other.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, "ab");
    EXPECT_EQ(scope.size(), 0u);
    EXPECT_TRUE(scope.isClosed());
}

TEST_F(TaskScopeTest, JoinWaitsForTasksSpawnedWhileItWaitsAndKeepsTheirFailuresToThem) {
    int ended = 0;
    // The handle is kept because the failure is reported through it alone: join must end normally,
    // and the last lines of the test fetch the exception from here.
    auto failing = scope.spawn(loop, [&]() -> Async<void> {
        co_await clock.sleep(1s);
        ++ended;
        throw std::runtime_error("failed");
    });
    scope.spawn(loop, [&]() -> Async<void> {
        co_await clock.sleep(2s);
        // Work started by work of the scope, while the owner already waits.
        scope.spawn(loop, [&]() -> Async<void> {
            co_await clock.sleep(3s);
            ++ended;
        });
        ++ended;
    });
    auto join = spawn(loop, [&]() -> Async<void> { co_await scope.join(); });
    loop.runUntilIdle();
    // At 2 s the first two tasks have ended and the third has just begun its 3 s sleep, so join
    // must still wait. The next 3 s end it at 5 s, with ended at 3.
    clock.advance(2s);
    EXPECT_FALSE(join.isFinished());
    clock.advance(3s);
    loop.run(join);
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(scope.size(), 0u);
    EXPECT_THROW(loop.run(failing), std::runtime_error);
    EXPECT_FALSE(scope.isClosed());
}

TEST_F(TaskScopeTest, AfterCancelAllALateSpawnEndsCancelledWithoutRunning) {
    scope.cancelAll();
    bool ran = false;
    auto late = scope.spawn(loop, [&]() -> Async<void> {
        ran = true;
        co_return;
    });
    // The spawn itself does not throw and still gives a task; the refusal shows when that task is
    // awaited.
    EXPECT_THROW(loop.run(late), CancellationError);
    EXPECT_FALSE(ran);
    EXPECT_EQ(scope.size(), 0u);
}

TEST_F(TaskScopeTest, ATaskOfTheScopeThatShutsItDownDoesNotWaitForItself) {
    bool otherEnded = false;
    scope.spawn(loop, [&]() -> Async<void> {
        co_await clock.sleep(5s);
        otherEnded = true;
    });
    // This task is itself a member of the scope, so a shutdown that waited for every member would
    // wait for its own caller and never return.
    auto disposing = scope.spawn(loop, [&]() -> Async<void> { co_await scope.shutdown(); });
    loop.run(disposing);
    // The clock was never advanced, so the sleeper can have left the scope only by being
    // cancelled.
    EXPECT_FALSE(otherEnded);
    EXPECT_EQ(scope.size(), 0u);
}

TEST(TaskScope, JoinSeesEveryTaskOfAThreadPoolEvenThoseEndingBeforeTheirSpawnReturned) {
    TestLoop loop;
    TaskScope scope;
    std::atomic<int> ended{0};
    constexpr int count = 500;
    for (int i = 0; i < count; ++i) {
        // A worker may finish the empty job before spawn returns here. The scope must cope with an
        // end that comes that early, or an entry would stay behind and join would wait for it
        // forever.
        scope.spawn(ThreadPool::shared(), [&]() -> Async<void> {
            ended.fetch_add(1);
            co_return;
        });
    }
    loop.run(scope.join());
    EXPECT_EQ(ended.load(), count);
    EXPECT_EQ(scope.size(), 0u);
}

} // namespace

namespace {

// An actor with a wake-up and a background job of its own, taken down as the engine's actors are.
class Napper final : public Actor, public std::enable_shared_from_this<Napper> {
public:
    Napper(Executor& base, Clock& clock)
        : Actor(base)
        , base_(base)
        , clock_(clock) {}
    void wakeIn(Clock::Duration delay) {
        // Hands over a weak pointer, so the request itself does not own the actor. The object must
        // be held by a shared_ptr, as weak_from_this would otherwise be empty.
        wakeAfter(detachedWork(), base_, weak_from_this(), clock_, delay, [](Napper& self) { ++self.woken; });
    }
    void napInBackground(Clock::Duration delay) {
        // Holds the actor strongly, so it lives until the cleanup has counted. The cleanup runs
        // for a cancelled nap as well as a full one, which is why napsEnded can be 1 without the
        // clock moving.
        detached([self = shared_from_this(), delay]() -> Async<void> {
            co_await withCleanup([&]() -> Async<void> { co_await self->clock_.sleep(delay); },
                                 [self] { ++self->napsEnded; });
        });
    }
    Async<void> dispose() {
        // The captured pointer keeps the actor alive during its own shutdown, even if the caller
        // lets go of it meanwhile.
        return isolated(
            [self = shared_from_this()]() -> Async<void> { co_await self->detachedWork().shutdown(); });
    }
    int woken = 0;
    int napsEnded = 0;

private:
    // Both references are borrowed: the executor and the clock must outlive the actor and its
    // work.
    Executor& base_;
    Clock& clock_;
};

TEST_F(TaskScopeTest, AnActorsDisposeEndsItsWakeUpsAndBackgroundWorkAndALateWakeUpNeverFires) {
    auto napper = std::make_shared<Napper>(loop, clock);
    napper->wakeIn(1s);
    napper->napInBackground(5s);
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 2u);
    loop.run(napper->dispose());
    EXPECT_EQ(napper->napsEnded, 1) << "the background work ended before dispose did";
    EXPECT_EQ(clock.sleeperCount(), 0u) << "nothing of the actor is still asleep";

    // After dispose both requests are still accepted without an error but leave nothing on the
    // clock. The nap's cleanup does not run either, so napsEnded stays at 1.
    napper->wakeIn(1s);
    napper->napInBackground(1s);
    loop.runUntilIdle();
    EXPECT_EQ(clock.sleeperCount(), 0u);
    clock.advance(10s);
    EXPECT_EQ(napper->woken, 0);
    EXPECT_EQ(napper->napsEnded, 1) << "a late job does not even start";
}

} // namespace
