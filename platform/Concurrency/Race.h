#pragma once

#include "Concurrency/CancellationCallback.h"
#include "Concurrency/Task.h"

#include <mutex>
#include <variant>

namespace korvane {

// What happens to the loser of a race: cancelled and waited for, or left to run on by itself.
enum class RaceLoser { cancel, leaveRunning };

// Runs `a()` and `b()` as two child tasks of the current one and returns the first to finish:
// index 0 for `a`, 1 for `b` (void results are std::monostate). A winner's failure is rethrown.
// Cancelling the caller cancels both while the race is open.
template <class FA, class FB>
auto race(FA a, FB b, RaceLoser loser = RaceLoser::cancel)
    -> Async<std::variant<typename detail::TaskValue<AsyncResultOf<FA>>::type,
                          typename detail::TaskValue<AsyncResultOf<FB>>::type>> {
    using A = AsyncResultOf<FA>;
    using B = AsyncResultOf<FB>;
    using Result = std::variant<typename detail::TaskValue<A>::type, typename detail::TaskValue<B>::type>;

    struct State {
        std::mutex mutex;
        std::optional<Result> result;
        std::exception_ptr error;
        int winner = -1;
        std::shared_ptr<detail::TaskCore> waiterCore;
        std::coroutine_handle<> waiter;

        void offer(int index, std::optional<Result> r, std::exception_ptr e) {
            std::shared_ptr<detail::TaskCore> core;
            std::coroutine_handle<> h;
            {
                std::lock_guard lock(mutex);
                if (winner >= 0) {
                    return;
                }
                winner = index;
                result = std::move(r);
                error = std::move(e);
                core = std::move(waiterCore);
                h = std::exchange(waiter, {});
            }
            if (core) {
                core->resume(h);
            }
        }
    };
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return state->winner >= 0;
        }
        KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            std::lock_guard lock(state->mutex);
            if (state->winner >= 0) {
                return false;
            }
            state->waiterCore = std::move(core);
            state->waiter = h;
            return true;
        }
        void await_resume() const noexcept {}
    };

    auto state = std::make_shared<State>();
    Executor& executor = detail::TaskCore::requireCurrent()->executor();
    auto runner = [state]<std::size_t I>(auto fn, std::integral_constant<std::size_t, I>) -> Async<void> {
        using R = decltype(fn().await_resume());
        try {
            if constexpr (std::is_void_v<R>) {
                co_await fn();
                state->offer(int(I), Result(std::in_place_index<I>), nullptr);
            } else {
                auto value = co_await fn();
                state->offer(int(I), Result(std::in_place_index<I>, std::move(value)), nullptr);
            }
        } catch (...) {
            // The contender's failure, a cancellation too, goes to the race, which decides.
            state->offer(int(I), std::nullopt, std::current_exception());
        }
    };
    Task<void> ta = spawn(executor, [runner, a = std::move(a)]() {
        return runner(a, std::integral_constant<std::size_t, 0>{});
    });
    Task<void> tb = spawn(executor, [runner, b = std::move(b)]() {
        return runner(b, std::integral_constant<std::size_t, 1>{});
    });
    {
        CancellationCallback link(currentTask(), [ta, tb] {
            ta.cancel();
            tb.cancel();
        });
        // Both waits see the race to its end even in a task that ends its awaits once cancelled:
        // the contenders may refer to their caller's frame, which must outlast them.
        Awaiter awaiter{state};
        co_await detail::uncheckedAwait(awaiter);
    }
    const Task<void>& losing = state->winner == 0 ? tb : ta;
    if (loser == RaceLoser::cancel) {
        losing.cancel();
        co_await detail::uncheckedAwait(losing);
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    co_return std::move(*state->result);
}

} // namespace korvane
