#include "Concurrency/Actor.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Strand.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/ThreadPool.h"
#include "Concurrency/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace korvane;

namespace {

// An actor whose counter is only consistent if its strand really serialises callers.
class Counter : public Actor {
public:
    explicit Counter(Executor& base)
        : Actor(base) {}
    Async<int> increment() {
        return isolated([this]() -> Async<int> {
            assertIsolated();
            int seen = value_;
            std::this_thread::yield(); // widen the window a missing serialisation would show in
            value_ = seen + 1;
            co_return value_;
        });
    }
    Task<int> read() {
        return detached([this]() -> Async<int> { co_return value_; });
    }

private:
    int value_ = 0;
};

TEST(ActorTest, StrandSerialisesCallersFromManyThreadsAndReturnsToTheCallersExecutor) {
    ThreadPool pool(4);
    Counter counter(pool);
    TestLoop loop;
    std::atomic<int> wrongThread{0};
    std::vector<Task<void>> callers;
    for (int i = 0; i < 8; ++i) {
        callers.push_back(spawn(loop, [&]() -> Async<void> {
            for (int j = 0; j < 50; ++j) {
                co_await counter.increment();
                if (!loop.isCurrent()) {
                    ++wrongThread;
                }
            }
        }));
    }
    for (auto& c : callers) {
        loop.run(c);
    }
    EXPECT_EQ(loop.run(counter.read()), 400);
    EXPECT_EQ(wrongThread.load(), 0);
}

namespace {

class Failing : public Actor {
public:
    explicit Failing(Executor& base)
        : Actor(base) {}
    Async<void> failWithoutValue() {
        return isolated([this]() -> Async<void> {
            assertIsolated();
            throw std::runtime_error("failed on the strand");
            co_return;
        });
    }
    Async<int> failInsteadOfValue() {
        return isolated([this]() -> Async<int> {
            assertIsolated();
            throw std::runtime_error("failed on the strand");
            co_return 0;
        });
    }
};

// A strand can outlive the executor beneath it (an actor's strand held by a request still running
// on the pool when the loop goes): what is posted to it then is dropped, never sent on to the
// executor that is gone.
TEST(ExecutorLifelineTest, AStrandWhoseExecutorEndedDropsWhatIsPostedToIt) {
    auto held = std::make_shared<int>(0);
    auto loop = std::make_unique<TestLoop>();
    Strand strand(*loop);
    strand.post([held] { ++*held; });
    loop->runUntilIdle();
    EXPECT_EQ(*held, 1);
    loop.reset();
    std::thread([&] { strand.post([held] { ++*held; }); }).join();
    EXPECT_EQ(*held, 1);
}

} // namespace

TEST(ActorTest, AFailingCallReturnsToTheCallersExecutorBeforeTheFailureReachesIt) {
    ThreadPool pool(2);
    Failing actor(pool);
    TestLoop loop;
    const auto backOnLoop = [&](auto call) {
        return loop.run([&]() -> Async<bool> {
            try {
                co_await call();
            } catch (const std::runtime_error&) {
                co_return loop.isCurrent();
            }
            co_return false;
        });
    };
    EXPECT_TRUE(backOnLoop([&] { return actor.failWithoutValue(); }));
    EXPECT_TRUE(backOnLoop([&] { return actor.failInsteadOfValue(); }));
}

TEST(WorkerPoolTest, BlockingWorkRunsOffTheLoopAndHandsBackValueOrError) {
    TestLoop loop;
    WorkerPool workers(2);
    auto value = loop.run([&]() -> Async<bool> {
        bool offLoop = co_await workers.run([&] { return !loop.isCurrent(); });
        co_return offLoop&& loop.isCurrent();
    });
    EXPECT_TRUE(value);
    EXPECT_THROW(
        loop.run([&]() -> Async<void> { co_await workers.run([] { throw std::runtime_error("disk"); }); }),
        std::runtime_error);
}

// Captures that own something must be released exactly once however the job is written:
// a compiler that destroys the temporaries of a co_await expression twice fails here.
TEST(WorkerPoolTest, OwningCapturesOfAJobAreReleasedExactlyOnce) {
    TestLoop loop;
    WorkerPool workers(2);
    auto shared = std::make_shared<int>(7);
    auto read = loop.run([&, shared]() -> Async<int> {
        int direct = co_await workers.run([shared] { return *shared; });
        auto job = [copy = shared] { return *copy; };
        int named = co_await workers.run(job);
        co_return direct + named;
    });
    EXPECT_EQ(read, 14);
    loop.runUntilIdle();
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(GuiThreadTest, ScopedInstallationIsSeenAndRestored) {
    EXPECT_FALSE(GuiThread::isInstalled());
    {
        TestLoop loop;
        ScopedMainExecutor main(loop);
        EXPECT_EQ(&GuiThread::executor(), &loop);
        EXPECT_TRUE(GuiThread::isCurrent());
        bool offMain = true;
        std::thread([&] { offMain = !GuiThread::isCurrent(); }).join();
        EXPECT_TRUE(offMain);
    }
    EXPECT_FALSE(GuiThread::isInstalled());
}

// Set when the frame that owns it is freed.
struct FrameEnd {
    std::atomic<bool>* ended;
    ~FrameEnd() { ended->store(true); }
};

TEST(ExecutorLifelineTest, AWakeUpFromAnotherThreadAfterTheLoopEndedIsDroppedNotRun) {
    std::atomic<bool> ran{false};
    std::atomic<bool> ended{false};
    {
        TestLoop loop;
        auto task = spawn(loop, [&]() -> Async<void> {
            FrameEnd end{&ended};
            co_await ContinuousClock::shared().sleep(std::chrono::milliseconds(20));
            ran = true;
        });
        loop.runUntilIdle(); // asleep on the I/O thread's timer, holding the loop's lifeline
    }
    // The timer fires after the loop is gone: its resumption is dropped and frees the frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(ran);
}

TEST(ExecutorLifelineTest, PostsReachTheExecutorWhileItLivesAndAreReleasedAfter) {
    TestLoop loop;
    std::shared_ptr<Executor::Lifeline> line;
    auto held = std::make_shared<int>(0);
    {
        Strand strand(loop);
        line = strand.lifeline();
        EXPECT_TRUE(line->post([held] { ++*held; }));
        loop.runUntilIdle();
    }
    EXPECT_EQ(*held, 1);
    EXPECT_FALSE(line->post([held] { ++*held; }));
    EXPECT_EQ(held.use_count(), 1); // the dropped job let go of what it held
    EXPECT_EQ(loop.runUntilIdle(), 0u);
}

} // namespace
