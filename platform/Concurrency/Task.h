#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/TaskCore.h"

#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvane {

// The handle of a task without its result type: identity, cancellation, executor.
// Handles compare equal when they name the same task.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskCore> core)
        : core_(std::move(core)) {}

    explicit operator bool() const noexcept { return core_ != nullptr; }
    std::uint64_t id() const noexcept { return core_ ? core_->id() : 0; }
    // Asks the task to stop. Cooperative: sleeps, I/O and checks inside it end with
    // CancellationError; structured children (groups, races) are cancelled too.
    void cancel() const noexcept {
        if (core_) {
            core_->cancel();
        }
    }
    bool isCancelled() const noexcept { return core_ && core_->isCancelled(); }
    // True when the calling code runs inside this task.
    bool isCurrent() const noexcept { return core_ && core_.get() == detail::TaskCore::current(); }
    Executor* executor() const noexcept { return core_ ? &core_->executor() : nullptr; }
    std::stop_token stopToken() const noexcept { return core_ ? core_->stopToken() : std::stop_token{}; }

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) noexcept { return a.core_ == b.core_; }

protected:
    std::shared_ptr<detail::TaskCore> core_;
};

// The task the calling code runs in (an empty handle outside of any task).
inline TaskHandle currentTask() {
    auto* core = detail::TaskCore::current();
    return core ? TaskHandle(core->shared_from_this()) : TaskHandle();
}
// Whether the current task has been asked to stop.
inline bool isCancelled() noexcept {
    auto* core = detail::TaskCore::current();
    return core && core->isCancelled();
}
// Throws CancellationError when the current task has been asked to stop.
inline void checkCancellation() {
    if (isCancelled()) {
        throw CancellationError();
    }
}

namespace detail {

template <class T> struct TaskValue {
    using type = T;
};
template <> struct TaskValue<void> {
    using type = std::monostate;
};

template <class T> class TaskState : public TaskCore {
public:
    using TaskCore::TaskCore;

    void setValue(typename TaskValue<T>::type v) { value_.emplace(std::move(v)); }
    void setError(std::exception_ptr e) { error_ = std::move(e); }

    // Publishes the result and resumes every waiter on its own executor.
    void complete() {
        std::vector<Waiter> waiters;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            waiters.swap(waiters_);
        }
        for (auto& w : waiters) {
            w.core->resume(w.handle);
        }
    }

    bool isDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    // False when the result is already there (the caller goes on without suspending).
    bool addWaiter(std::shared_ptr<TaskCore> core, std::coroutine_handle<> h) {
        std::lock_guard lock(mutex_);
        if (done_) {
            return false;
        }
        waiters_.push_back({std::move(core), h});
        return true;
    }
    // Valid once done.
    T result() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<T>) {
            return *value_;
        }
    }
    std::exception_ptr error() const { return error_; }

    std::coroutine_handle<> frame;

private:
    struct Waiter {
        std::shared_ptr<TaskCore> core;
        std::coroutine_handle<> handle;
    };
    mutable std::mutex mutex_;
    bool done_ = false;
    std::optional<typename TaskValue<T>::type> value_;
    std::exception_ptr error_;
    std::vector<Waiter> waiters_;
};

struct RootCoroutine {
    struct promise_type {
        RootCoroutine get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

template <class T, class F> class SpawnedState final : public TaskState<T> {
public:
    SpawnedState(Executor& executor, F fn)
        : TaskState<T>(executor)
        , fn(std::move(fn)) {}
    ~SpawnedState() override {
        // A task that can no longer be resumed: free its frame (and so its locals) while the
        // callable its coroutine may refer to still exists.
        if (this->frame) {
            this->frame.destroy();
        }
    }
    std::optional<F> fn;
};

template <class T, class F> RootCoroutine runTask(SpawnedState<T, F>* state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::invoke(*state->fn);
            state->setValue({});
        } else {
            state->setValue(co_await std::invoke(*state->fn));
        }
    } catch (...) {
        // The task's outcome, a cancellation too: its awaiters get it thrown again.
        state->setError(std::current_exception());
    }
    // The frame frees itself when this returns; let go of the callable's captures first so
    // that a finished task holds nothing of its owner.
    state->frame = nullptr;
    state->fn.reset();
    state->complete();
}

} // namespace detail

// Unstructured work: starts when it is made (on the executor given to `spawn`), runs once, and
// can be awaited by any number of waiters, each of which gets the value or the error. Awaiting a
// task does not tie the waiter's cancellation to it: cancel the task itself to stop the work.
template <class T = void> class Task : public TaskHandle {
public:
    Task() = default;

    bool isFinished() const { return state_ && state_->isDone(); }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<detail::TaskState<T>> state;
            bool await_ready() const { return state->isDone(); }
            KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
                return state->addWaiter(detail::TaskCore::requireCurrent(), h);
            }
            T await_resume() const { return state->result(); }
        };
        return Awaiter{state_};
    }

private:
    template <class F> friend auto spawn(Executor& executor, F fn) -> Task<AsyncResultOf<F>>;
    friend class TaskScope;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state)
        : TaskHandle(state)
        , state_(std::move(state)) {}
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts `fn()` (a callable returning Async<T>) as a new task on `executor`. The callable is kept
// alive until the task ends, so its captures are safe to use across suspensions.
template <class F> auto spawn(Executor& executor, F fn) -> Task<AsyncResultOf<F>> {
    using T = AsyncResultOf<F>;
    auto state = std::make_shared<detail::SpawnedState<T, F>>(executor, std::move(fn));
    state->frame = detail::runTask<T, F>(state.get()).handle;
    state->resume(state->frame);
    return Task<T>(state);
}

// Moves the current task onto another executor: `co_await switchTo(strand);`
inline auto switchTo(Executor& executor) {
    struct Awaiter {
        Executor& target;
        bool await_ready() const noexcept { return false; }
        KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            core->setExecutor(target);
            core->resume(h);
        }
        void await_resume() const noexcept {}
    };
    return Awaiter{executor};
}

// Runs `fn()` inside the current task but on `executor` (an actor's strand), then returns to the
// executor the task was on. Identity and cancellation stay those of the caller.
template <class F> auto onExecutor(Executor& executor, F fn) -> Async<AsyncResultOf<F>> {
    Executor& back = detail::TaskCore::requireCurrent()->executor();
    if (&back == &executor) {
        co_return co_await fn();
    }
    co_await switchTo(executor);
    co_return co_await withCleanup(std::move(fn), [&back] { return switchTo(back); });
}

} // namespace korvane
