/*
 * Checks what a Task promises its holders: one run shared by several waiters, a stored result or
 * error, cancellation that reaches the innermost sleep, and the release of its frame. Most steps
 * happen on the test's own thread, where the loop runs tasks and the clock is moved by hand. The
 * last test adds a second thread that clings to finished jobs, to see on which thread the frame
 * and the error are destroyed.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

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
    for (int i = 0; i < 3; ++i) {
        // Captures the handle by value; the copies refer to the same task, so three waiters still
        // give one run.
        waiters.push_back(spawn(loop, [work]() -> Async<int> { co_return co_await work; }));
    }
    loop.runUntilIdle();

    waiters[1].cancel(); // the waiter stops caring; the shared work must go on
    loop.runUntilIdle();
    EXPECT_FALSE(work.isCancelled());
    EXPECT_FALSE(waiters[0].isFinished());

    clock.advance(5s);
    EXPECT_EQ(runs, 1);
    for (auto& w : waiters) {
        // Includes the cancelled waiter: its await was not cut short, so it too gets 42 when the
        // work ends.
        EXPECT_EQ(loop.run(w), 42);
    }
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
    // Declared empty first so that the lambda can refer to it. The assignment below is done before
    // the body reads it, since a spawned task waits for its executor to run.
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
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // inner is a named local that outlives the task awaiting it.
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
        // The returned handle is dropped at once and marker is moved in, so from here on only the
        // sleeping coroutine keeps the int alive.
        spawn(loop, [marker = std::move(marker), &lonely]() -> Async<void> { co_await lonely.sleep(1h); });
        loop.runUntilIdle();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired()) << "the sleeper died with its clock, and with it the task's captures";
}

// A thread of its own that keeps the jobs it ran until told to let go of them, as an I/O thread's
// handler outlives what it resumed.
class HoldingThread final : public Executor {
public:
    // The thread starts here and uses the mutex, the queue and the flags straight away, so thread_
    // must stay the last member, built after all of them.
    HoldingThread()
        : thread_([this] { loop(); }) {}
    ~HoldingThread() override {
        endLifeline();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            // Needed as well as stopping_: the thread may be waiting with a finished job in hand,
            // and that wait looks at released_ alone. Without it the join would never return.
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void post(Job job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_all();
    }
    bool isCurrent() const override { return std::this_thread::get_id() == thread_.get_id(); }
    // From now on every job is let go of as soon as it ran.
    void letGo() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    // Runs jobs one at a time in the order posted. The mutex is open while a job runs, so the job
    // may post here itself. When stopping, the queue is emptied before the thread ends.
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // The wait ended with nothing queued, so it was stopping_ that ended it.
            if (jobs_.empty()) {
                return;
            }
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            // The job has run but its captures are still alive. The thread stays here, starting no
            // further job, until letGo or the destructor.
            changed_.wait(lock, [&] { return released_; });
            lock.unlock();
            // Destroyed with the mutex open, because freeing the captures may run code that posts
            // to this thread and would otherwise block on it.
            job = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool released_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

struct FreedOn {
    std::atomic<std::thread::id>* where;
    // Each destruction overwrites the stored id, so where names the thread of the latest one.
    ~FreedOn() { where->store(std::this_thread::get_id()); }
};

struct EndedWith : std::runtime_error {
    explicit EndedWith(std::atomic<std::thread::id>* where)
        : std::runtime_error("ended over there and back")
        , freed(std::make_shared<FreedOn>(FreedOn{where})) {}
    // Copies of the exception share this object, so it goes only with the last of them.
    std::shared_ptr<FreedOn> freed;
};

TEST_F(TaskTest, ATaskThatVisitsAnotherThreadIsFreedWithItsErrorWhereItEnded) {
    std::atomic<std::thread::id> frameFreedOn;
    std::atomic<std::thread::id> errorFreedOn;
    // Held by pointer so that the test can join the thread at a chosen point. Declared after the
    // two ids, which its late jobs may still write to.
    auto other = std::make_unique<HoldingThread>();
    {
        auto task = spawn(loop, [&, frame = std::make_shared<FreedOn>(&frameFreedOn)]() -> Async<void> {
            co_await switchTo(*other);
            co_await switchTo(loop);
            throw EndedWith(&errorFreedOn);
        });
        EXPECT_THROW(loop.run(task), EndedWith);
    }
    // The other thread's jobs, one of which ran the task's visit, are let go of only now: the
    // task ended on the loop and nobody here holds it any more.
    other->letGo();
    // The release may have to travel from the other thread to the loop, so the loop is kept
    // running until both ids are set. A default id stands for nothing freed yet.
    ASSERT_TRUE(loop.runUntil([&] {
        return frameFreedOn.load() != std::thread::id{} && errorFreedOn.load() != std::thread::id{};
    }));
    other.reset();
    loop.runUntilIdle();
    EXPECT_EQ(errorFreedOn.load(), std::this_thread::get_id());
    EXPECT_EQ(frameFreedOn.load(), std::this_thread::get_id());
}

} // namespace
