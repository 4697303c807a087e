#pragma once

#include "Concurrency/Task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane {

// The owner of the unstructured work an object starts: every task spawned into it is held until
// it ends (then it lets go of it by itself), and its owner's take-down cancels them and waits for
// them, so that nothing it started outlives it:
//
//     Task<void> saving = work_.spawn(executor(), [self]() -> Async<void> { … });
//     …
//     co_await work_.shutdown();      // in dispose: cancels, then waits for every task
//
// After `cancelAll` the scope is closed: a task spawned into it later ends with CancellationError
// without running its body, so a timer or callback that fires after the take-down does nothing.
// Unlike a TaskGroup, the tasks are not tied to the spawning task: they are the owner's.
class TaskScope {
public:
    TaskScope()
        : state_(std::make_shared<State>()) {}
    // Cannot wait: what is still running is cancelled and left to end on its own.
    ~TaskScope() { cancelAll(); }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts `fn()` as a new task on `executor`, held by this scope until it ends.
    template <class F> auto spawn(Executor& executor, F fn) -> Task<AsyncResultOf<F>> {
        using T = AsyncResultOf<F>;
        std::uint64_t key = 0;
        {
            std::lock_guard lock(state_->mutex);
            key = state_->nextKey++;
            state_->tasks.emplace(key, Entry{});
        }
        Task<T> task =
            korvane::spawn(executor, [state = state_, key, fn = std::move(fn)]() mutable -> Async<T> {
                // Leaves the scope however the task ends, also when its frame is freed unresumed.
                Leave leave{state, key};
                if (state->isClosed()) {
                    throw CancellationError();
                }
                co_return co_await fn();
            });
        std::lock_guard lock(state_->mutex);
        auto found = state_->tasks.find(key);
        if (found != state_->tasks.end()) {
            found->second = Entry{
                task.state_, [weak = std::weak_ptr(task.state_)]() -> Async<void> { return awaitEnd(weak); }};
        }
        if (state_->closed) {
            task.cancel();
        }
        return task;
    }

    // Cancels every task held and closes the scope to new ones.
    void cancelAll() {
        std::vector<std::shared_ptr<detail::TaskCore>> cores;
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            for (const auto& [key, entry] : state_->tasks) {
                if (auto core = entry.core.lock()) {
                    cores.push_back(std::move(core));
                }
            }
        }
        for (const auto& core : cores) {
            core->cancel();
        }
    }

    // Waits until every task held has ended, those spawned while waiting included; their values
    // and failures are theirs, not the waiter's. The calling task itself, when the scope holds it,
    // is not waited for.
    Async<void> join() {
        for (;;) {
            std::vector<std::function<Async<void>()>> waits;
            bool starting = false;
            {
                std::lock_guard lock(state_->mutex);
                for (const auto& [key, entry] : state_->tasks) {
                    auto core = entry.core.lock();
                    if (core && core.get() == detail::TaskCore::current()) {
                        continue;
                    }
                    if (!entry.awaitEnd) {
                        starting = true;
                    } else {
                        waits.push_back(entry.awaitEnd);
                    }
                }
            }
            if (waits.empty() && !starting) {
                co_return;
            }
            for (auto& wait : waits) {
                co_await wait();
            }
            // A task whose spawn has not returned yet is known only by its key: let it get there.
            if (waits.empty()) {
                co_await switchTo(detail::TaskCore::requireCurrent()->executor());
            }
        }
    }

    // The owner's take-down: cancels every task held, then waits for all of them.
    Async<void> shutdown() {
        cancelAll();
        co_await join();
    }

    bool isClosed() const { return state_->isClosed(); }
    // The tasks held right now.
    std::size_t size() const {
        std::lock_guard lock(state_->mutex);
        return state_->tasks.size();
    }

private:
    // Held weakly: a task that can never be resumed (what would resume it is gone) is still freed,
    // and a task holding its owner is no cycle through the owner's scope.
    struct Entry {
        std::weak_ptr<detail::TaskCore> core;
        std::function<Async<void>()> awaitEnd;
    };
    struct State {
        mutable std::mutex mutex;
        std::map<std::uint64_t, Entry> tasks;
        std::uint64_t nextKey = 1;
        bool closed = false;
        bool isClosed() const {
            std::lock_guard lock(mutex);
            return closed;
        }
    };
    struct Leave {
        std::shared_ptr<State> state;
        std::uint64_t key;
        ~Leave() {
            std::lock_guard lock(state->mutex);
            state->tasks.erase(key);
        }
    };
    // The task's value or failure belongs to whoever awaits the task itself; the scope only waits.
    template <class T> static Async<void> awaitEnd(std::weak_ptr<detail::TaskState<T>> weak) {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<T>> state;
            bool await_ready() const { return state->isDone(); }
            KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
                return state->addWaiter(detail::TaskCore::requireCurrent(), h);
            }
            void await_resume() const noexcept {}
        };
        if (auto state = weak.lock()) {
            co_await Awaiter{std::move(state)};
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace korvane
