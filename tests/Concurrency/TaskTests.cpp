#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

struct TaskTest : ::testing::Test {
    TestLoop loop;
    ManualClock clock{loop.settler()};
};

TEST_F(TaskTest, SharedWorkRunsOnceForEveryWaiterAndSurvivesAWaiterBeingCancelled) {
    int runs = 0;
    auto work = spawn(loop, [&]() -> Async<int> {
        ++runs;
        co_await clock.sleep(5s);
        co_return 42;
    });
    std::vector<Task<int>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(spawn(loop, [work]() -> Async<int> { co_return co_await work; }));
    loop.runUntilIdle();

    waiters[1].cancel(); // the waiter stops caring; the shared work must go on
    loop.runUntilIdle();
    EXPECT_FALSE(work.isCancelled());
    EXPECT_FALSE(waiters[0].isFinished());

    clock.advance(5s);
    EXPECT_EQ(runs, 1);
    for (auto& w : waiters)
        EXPECT_EQ(loop.run(w), 42);
    EXPECT_EQ(loop.run(work), 42);
}

TEST_F(TaskTest, EveryWaiterGetsTheError) {
    auto work = spawn(loop, [&]() -> Async<int> {
        co_await clock.sleep(1s);
        throw std::runtime_error("boom");
    });
    auto a = spawn(loop, [work]() -> Async<int> { co_return co_await work; });
    auto b = spawn(loop, [work]() -> Async<int> { co_return co_await work; });
    loop.runUntilIdle();
    clock.advance(1s);
    EXPECT_THROW(loop.run(a), std::runtime_error);
    EXPECT_THROW(loop.run(b), std::runtime_error);
    // Awaiting after the end still gives the error.
    EXPECT_THROW(loop.run(work), std::runtime_error);
}

TEST_F(TaskTest, ATaskKnowsWhetherItIsTheCurrentOne) {
    Task<void> self;
    bool insideIsCurrent = false, otherIsCurrent = true;
    Task<void> other = spawn(loop, []() -> Async<void> { co_return; });
    self = spawn(loop, [&]() -> Async<void> {
        insideIsCurrent = self.isCurrent() && currentTask() == self;
        otherIsCurrent = other.isCurrent();
        co_return;
    });
    EXPECT_FALSE(self.isCurrent());
    loop.run(self);
    EXPECT_TRUE(insideIsCurrent);
    EXPECT_FALSE(otherIsCurrent);
    EXPECT_NE(self.id(), other.id());
    EXPECT_EQ(self.executor(), &loop);
}

TEST_F(TaskTest, CancellingATaskReachesTheSleepOfANestedAsyncFunction) {
    bool reachedAfterSleep = false;
    auto inner = [&]() -> Async<void> {
        co_await clock.sleep(1h);
        reachedAfterSleep = true;
    };
    auto task = spawn(loop, [&]() -> Async<void> { co_await inner(); });
    loop.runUntilIdle();
    ASSERT_EQ(clock.sleeperCount(), 1u);
    task.cancel();
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_FALSE(reachedAfterSleep);
    EXPECT_EQ(clock.sleeperCount(), 0u) << "a cancelled sleep is forgotten by its clock";
}

TEST_F(TaskTest, ATaskStartsOnlyWhenItsExecutorRunsAndNotInline) {
    bool ran = false;
    auto task = spawn(loop, [&]() -> Async<void> {
        ran = true;
        co_return;
    });
    EXPECT_FALSE(ran);
    loop.runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(task.isFinished());
}

TEST_F(TaskTest, ADroppedTaskThatCanNeverResumeFreesItsFrame) {
    auto marker = std::make_shared<int>(0);
    std::weak_ptr<int> watch = marker;
    {
        ManualClock lonely;
        spawn(loop, [marker = std::move(marker), &lonely]() -> Async<void> { co_await lonely.sleep(1h); });
        loop.runUntilIdle();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired()) << "the sleeper died with its clock, and with it the task's captures";
}

} // namespace
