#pragma once

#include "Concurrency/CancellationCallback.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Task.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace korvane {

// Every value and every failure of a group's children, in the order they finished.
template <class V> struct GroupOutcome {
    std::vector<V> values;
    std::vector<std::exception_ptr> errors;
};

// Child tasks of dynamic width, made and awaited inside one parent task. Cancelling the parent
// cancels every child. Children run on the parent's executor unless another one is given.
//
//     TaskGroup<Thumbnail> group;
//     for (auto& id : ids) group.spawn([id]() -> Async<Thumbnail> { co_return co_await make(id); });
//     auto thumbnails = co_await group.waitAll();   // first failure cancels the rest
//
// A group must be drained (waitAll, waitAllKeepingErrors, or next until empty) before it goes
// away; one destroyed early cancels the children still running and cannot wait for them.
// For void children the values are std::monostate.
template <class T> class TaskGroup {
public:
    using Value = typename detail::TaskValue<T>::type;

    explicit TaskGroup(Executor* executor = nullptr)
        : state_(std::make_shared<State>())
        , executor_(executor ? executor : &detail::TaskCore::requireCurrent()->executor())
        , parentLink_(currentTask(), [state = state_] { state->cancelAll(); }) {}
    ~TaskGroup() { state_->cancelAll(); }
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    template <class F> void spawn(F fn) {
        {
            std::lock_guard lock(state_->mutex);
            ++state_->running;
        }
        auto child =
            korvane::spawn(*executor_, [state = state_, fn = std::move(fn)]() mutable -> Async<void> {
                std::optional<Value> value;
                std::exception_ptr error;
                try {
                    if constexpr (std::is_void_v<T>) {
                        co_await fn();
                        value.emplace();
                    } else {
                        value.emplace(co_await fn());
                    }
                } catch (...) {
                    // The child's outcome, a cancellation too, goes to whoever waits for it.
                    error = std::current_exception();
                }
                state->finish(std::move(value), std::move(error));
            });
        std::lock_guard lock(state_->mutex);
        state_->children.push_back(child);
        if (state_->cancelled) {
            child.cancel();
        }
    }

    // The next child to finish: its value, or its error rethrown; nullopt when none is left.
    Async<std::optional<Value>> next() {
        NextAwaiter awaiter{state_};
        co_return co_await awaiter;
    }

    void cancelAll() { state_->cancelAll(); }
    bool isEmpty() const {
        std::lock_guard lock(state_->mutex);
        return state_->running == 0 && state_->finished.empty();
    }

    // Waits for every child. The first failure cancels the others; once they have ended it is
    // rethrown. Otherwise returns the values in finishing order. In a cancelled task that ends its
    // awaits it still waits for every child to end (the caller's await of it then ends the task).
    Async<std::vector<Value>> waitAll() {
        std::vector<Value> values;
        std::exception_ptr first;
        for (;;) {
            try {
                auto value = co_await detail::uncheckedAwait(NextAwaiter{state_});
                if (!value) {
                    break;
                }
                if (!first) {
                    values.push_back(std::move(*value));
                }
            } catch (...) {
                // The first failure, a cancellation too, is thrown again once the others have ended.
                if (!first) {
                    first = std::current_exception();
                    cancelAll();
                }
            }
        }
        if (first) {
            std::rethrow_exception(first);
        }
        co_return values;
    }

    // Waits for every child and keeps every failure; nobody is cancelled by another's failure.
    // Like waitAll, it waits for every child to end also in a cancelled task that ends its awaits.
    Async<GroupOutcome<Value>> waitAllKeepingErrors() {
        GroupOutcome<Value> outcome;
        for (;;) {
            try {
                auto value = co_await detail::uncheckedAwait(NextAwaiter{state_});
                if (!value) {
                    break;
                }
                outcome.values.push_back(std::move(*value));
            } catch (...) {
                // Each failure, a cancellation too, is part of the outcome the caller asked for.
                outcome.errors.push_back(std::current_exception());
            }
        }
        co_return outcome;
    }

private:
    struct Finished {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    struct State {
        std::mutex mutex;
        std::size_t running = 0;
        bool cancelled = false;
        std::deque<Finished> finished;
        std::vector<TaskHandle> children;
        std::shared_ptr<detail::TaskCore> waiterCore;
        std::coroutine_handle<> waiter;

        void finish(std::optional<Value> value, std::exception_ptr error) {
            std::shared_ptr<detail::TaskCore> core;
            std::coroutine_handle<> h;
            {
                std::lock_guard lock(mutex);
                --running;
                finished.push_back({std::move(value), std::move(error)});
                core = std::move(waiterCore);
                h = std::exchange(waiter, {});
            }
            if (core) {
                core->resume(h);
            }
        }
        void cancelAll() {
            std::vector<TaskHandle> all;
            {
                std::lock_guard lock(mutex);
                cancelled = true;
                all = children;
            }
            for (auto& c : all) {
                c.cancel();
            }
        }
    };
    struct NextAwaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return !state->finished.empty() || state->running == 0;
        }
        KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            std::lock_guard lock(state->mutex);
            if (!state->finished.empty() || state->running == 0) {
                return false;
            }
            state->waiterCore = std::move(core);
            state->waiter = h;
            return true;
        }
        std::optional<Value> await_resume() {
            Finished f;
            {
                std::lock_guard lock(state->mutex);
                if (state->finished.empty()) {
                    return std::nullopt;
                }
                f = std::move(state->finished.front());
                state->finished.pop_front();
            }
            if (f.error) {
                std::rethrow_exception(f.error);
            }
            return std::move(f.value);
        }
    };

    std::shared_ptr<State> state_;
    Executor* executor_;
    CancellationCallback parentLink_;
};

// Runs `body(group)` with a fresh group, then waits for the children it left running (after
// cancelling them when the body failed), so no child outlives the call.
template <class T, class F,
          class R = decltype(std::declval<F&>()(std::declval<TaskGroup<T>&>()).await_resume())>
auto withTaskGroup(F body) -> Async<R> {
    TaskGroup<T> group;
    co_return co_await withCleanup([&] { return body(group); },
                                   [&group](const std::exception_ptr& failure) -> Async<void> {
                                       if (failure) {
                                           group.cancelAll();
                                       }
                                       co_await group.waitAllKeepingErrors();
                                   });
}

} // namespace korvane
