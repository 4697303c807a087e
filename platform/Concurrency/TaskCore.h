#pragma once

#include "Concurrency/Executor.h"

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>

// Marks an `await_suspend` that hands its coroutine to something that may resume it on another
// thread before the call returns. Clang 16 may keep the locals of an inlined `await_suspend` (a
// shared_ptr copy, a lock guard) in the coroutine's frame, which the resumed side can finish and
// free, and the allocator hand to a new coroutine, while this side still destroys them: a
// use-after-free that drops a reference it never took. Kept out of line, they live on this
// thread's stack.
#define KORVANE_AWAIT_SUSPEND [[gnu::noinline]]

namespace korvane::detail {

// What every task shares with the awaitables it suspends on: its identity, the executor it runs
// on right now, and its cancellation. Whoever will resume a suspended task holds a reference to
// its core; when the last one goes, a task that can never be resumed frees its frame.
class TaskCore : public std::enable_shared_from_this<TaskCore> {
public:
    explicit TaskCore(Executor& executor);
    TaskCore(const TaskCore&) = delete;
    TaskCore& operator=(const TaskCore&) = delete;
    virtual ~TaskCore() = default;

    std::uint64_t id() const noexcept { return id_; }
    Executor& executor() const noexcept { return *executor_.load(std::memory_order_acquire); }
    void setExecutor(Executor& executor) noexcept {
        {
            std::lock_guard lock(lifelineMutex_);
            lifeline_ = executor.lifeline();
        }
        executor_.store(&executor, std::memory_order_release);
    }

    void cancel() noexcept { stop_.request_stop(); }
    bool isCancelled() const noexcept { return stop_.stop_requested(); }
    // From now on, once the task is cancelled, each of its awaits ends at once with
    // CancellationError instead of handing back what it waited for: work an owner started stops at
    // its next step after the owner is gone, and none of its code that follows an await runs.
    void endEveryAwaitOnceCancelled() noexcept { endsAwaits_.store(true, std::memory_order_relaxed); }
    bool endsItsAwaits() const noexcept {
        return endsAwaits_.load(std::memory_order_relaxed) && stop_.stop_requested();
    }
    std::stop_token stopToken() const noexcept { return stop_.get_token(); }

    // Resumes `h`, a suspended coroutine of this task, on the task's executor (never inline).
    // Once that executor has ended nothing runs: the task stays suspended until it is dropped.
    void resume(std::coroutine_handle<> h);
    // Runs `h` on the calling thread with this task as the current one.
    void resumeHere(std::coroutine_handle<> h);

    // The task whose code the calling thread is running, or null.
    static TaskCore* current() noexcept;
    // The current task; throws when called outside of any task.
    static std::shared_ptr<TaskCore> requireCurrent();

private:
    static void letGoWhereItRuns(std::shared_ptr<TaskCore> self, const Executor* here);

    std::uint64_t id_;
    std::atomic<Executor*> executor_;
    std::shared_ptr<Executor::Lifeline> lifeline() const;

    // Resumes go through it: they may come from other threads after the executor is gone, and
    // while the task moves on to another. A plain lock, which race checkers see through.
    mutable std::mutex lifelineMutex_;
    std::shared_ptr<Executor::Lifeline> lifeline_;
    std::stop_source stop_;
    std::atomic<bool> endsAwaits_ = false;
};

} // namespace korvane::detail
