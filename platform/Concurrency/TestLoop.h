#pragma once

#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvane {

// The main executor of a test: jobs posted from anywhere run only when the test drives the loop,
// on the test's own thread, in posting order. Combine it with ManualClock for time:
//
//     TestLoop loop;
//     ManualClock clock{loop.settler()};
//     auto task = spawn(loop, [&]() -> Async<int> { co_await clock.sleep(1s); co_return 7; });
//     loop.runUntilIdle();
//     clock.advance(1s);            // wakes the sleeper and lets it run
//     EXPECT_EQ(loop.run(task), 7);
class TestLoop final : public Executor {
public:
    TestLoop();
    ~TestLoop() override;

    void post(Job job) override;
    // True on the thread that made the loop.
    bool isCurrent() const override;

    // Runs jobs until none is ready, without waiting for other threads. Returns how many ran.
    std::size_t runUntilIdle();
    // Runs jobs, waiting for work posted from other threads (workers, I/O), until `done` holds.
    // False when `timeout` of real time passed first.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Drives the loop until the task ends and returns its value (or rethrows its error). Throws
    // when the task did not end within `timeout` of real time (for example, because it sleeps on
    // a ManualClock nobody advances).
    template <class T>
    T run(const Task<T>& task, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Starts `fn()` as a task on this loop and runs it to its end.
    template <class F>
        requires std::is_invocable_v<F&>
    auto run(F fn, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return run(spawn(*this, std::move(fn)), timeout);
    }
    // Awaits the work in a task of its own on this loop and returns its value.
    template <class T> T run(Async<T> work, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return run(awaiting(std::move(work)), timeout);
    }
    // The error the task or the work ended with, or none when it succeeded.
    template <class T>
    std::exception_ptr failure(const Task<T>& task,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        try {
            run(task, timeout);
        } catch (...) {
            // The test asked for the failure itself, whatever it is.
            return std::current_exception();
        }
        return nullptr;
    }
    template <class T>
    std::exception_ptr failure(Async<T> work, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return failure(awaiting(std::move(work)), timeout);
    }

    // A callable that drains the loop: give it to ManualClock so that each woken sleeper runs
    // (and may start new sleeps) before the next deadline is considered.
    std::function<void()> settler() {
        return [this] { runUntilIdle(); };
    }

private:
    bool runOne(std::unique_lock<std::mutex>& lock);
    template <class T> Task<T> awaiting(Async<T> work) {
        return spawn(*this,
                     [work = std::move(work)]() mutable -> Async<T> { co_return co_await std::move(work); });
    }

    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
};

template <class T> T TestLoop::run(const Task<T>& task, std::chrono::milliseconds timeout) {
    // A reader task on this loop awaits the task, so that its end (on whatever executor it runs)
    // wakes the loop through the reader's resumption.
    // The reader owns what it writes: after a timeout it may still be resumed later.
    struct Outcome {
        std::optional<typename detail::TaskValue<T>::type> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto reader = spawn(*this, [task, outcome]() -> Async<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome->value.emplace();
            } else {
                outcome->value.emplace(co_await task);
            }
        } catch (...) {
            // The task's failure, a cancellation too, is thrown again to the test below.
            outcome->error = std::current_exception();
        }
    });
    if (!runUntil([&] { return reader.isFinished(); }, timeout)) {
        throw Error("task did not finish on the test loop");
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome->value);
    }
}

} // namespace korvane
