#pragma once

#include "Base/Error.h"
#include "Concurrency/Task.h"
#include "Concurrency/detail/ResumeGate.h"

#include <atomic>
#include <memory>
#include <optional>

namespace korvane {

// The far end of a suspended `withContinuation`: resumes it exactly once, from any thread.
// Later resumes do nothing and return false. When every copy is dropped without a resume, the
// waiter is resumed with an error rather than left hanging for ever.
template <class T> class Continuation {
    struct State;

public:
    bool resume(typename detail::TaskValue<T>::type value) const {
        return holder_->state->deliver(std::move(value), nullptr);
    }
    template <class U = T>
        requires std::is_void_v<U>
    bool resume() const {
        return holder_->state->deliver(std::monostate{}, nullptr);
    }
    bool resumeThrowing(std::exception_ptr error) const {
        return holder_->state->deliver(std::nullopt, std::move(error));
    }

    template <class U, class F> friend Async<U> withContinuation(F start);

private:
    struct State {
        std::atomic<bool> delivered{false};
        std::optional<typename detail::TaskValue<T>::type> value;
        std::exception_ptr error;
        std::shared_ptr<detail::TaskCore> core;
        std::coroutine_handle<> handle;
        detail::ResumeGate gate;

        bool deliver(std::optional<typename detail::TaskValue<T>::type> v, std::exception_ptr e) {
            if (delivered.exchange(true, std::memory_order_acq_rel)) {
                return false;
            }
            value = std::move(v);
            error = std::move(e);
            auto task = std::move(core);
            gate.requestResume(*task, handle);
            return true;
        }
    };
    struct Holder {
        explicit Holder(std::shared_ptr<State> s)
            : state(std::move(s)) {}
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        ~Holder() {
            state->deliver(std::nullopt, std::make_exception_ptr(
                                             Error("a continuation was dropped without being resumed")));
        }
        std::shared_ptr<State> state;
    };
    explicit Continuation(std::shared_ptr<State> state)
        : holder_(std::make_shared<Holder>(std::move(state))) {}
    std::shared_ptr<Holder> holder_;
};

// Suspends the current task and calls `start(continuation)`; the task resumes with what the
// continuation is resumed with. Cancellation does not end the wait by itself: pair it with a
// CancellationCallback that resumes the continuation when the operation can be abandoned.
template <class T, class F> Async<T> withContinuation(F start) {
    using State = typename Continuation<T>::State;
    struct Awaiter {
        F& start;
        std::shared_ptr<State> state = std::make_shared<State>();
        bool await_ready() const noexcept { return false; }
        KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
            auto task = detail::TaskCore::requireCurrent();
            auto s = state;
            s->core = task;
            s->handle = h;
            start(Continuation<T>(s));
            s->gate.setupDone(*task, h);
        }
        T await_resume() {
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            if constexpr (!std::is_void_v<T>) {
                return std::move(*state->value);
            }
        }
    };
    Awaiter awaiter{start};
    co_return co_await awaiter;
}

} // namespace korvane
