#pragma once

#include "Concurrency/Async.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane {

// Runs `body()` (a callable returning Async<T>), then `cleanup` on every way out of it: a
// value, a failure, a cancellation (CancellationError is a failure like any other here) —
// exactly once, and before the caller goes on:
//
//     auto lock = co_await takeLock();
//     co_return co_await withCleanup([&] { return writeUnder(*lock); },
//                                    [&] { lock->release(); });
//
// A C++ coroutine cannot co_await inside a catch handler nor in a destructor, so a cleanup
// that must be awaited is written like this instead of "catch, clean up, rethrow":
//
//     co_return co_await withCleanup(std::move(work), [&back] { return switchTo(back); });
//
// `cleanup` may return void or anything awaitable (it is awaited), and may take the body's
// failure as `const std::exception_ptr&` (null after a value) to act on how the body ended.
// It runs in the same task, on the executor the body ended on. When that task is cancelled,
// cancellable waits inside the cleanup (sleeps, I/O) end at once with CancellationError;
// awaiting a task, switching executors and worker-pool jobs are not cut short.
//
// Outcome: the body's value, or its failure rethrown. A failing cleanup never hides the body's
// failure (that one is passed on and the cleanup's is dropped); after a value, the cleanup's
// failure is thrown instead of the value.
//
// A task frame destroyed without ever being resumed (its executor or I/O is gone) runs no
// cleanup: nothing can be awaited there. What must be undone even then belongs in a
// destructor of a local.
template <class F, class C> auto withCleanup(F body, C cleanup) -> Async<AsyncResultOf<F>> {
    using T = AsyncResultOf<F>;
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await body();
            value.emplace(true);
        } else {
            value.emplace(co_await body());
        }
    } catch (...) {
        // Kept, whatever it is, until the cleanup has run; it is thrown again below.
        failure = std::current_exception();
    }
    try {
        if constexpr (std::is_invocable_v<C&, const std::exception_ptr&>) {
            if constexpr (std::is_void_v<std::invoke_result_t<C&, const std::exception_ptr&>>) {
                cleanup(std::as_const(failure));
            } else {
                co_await cleanup(std::as_const(failure));
            }
        } else if constexpr (std::is_void_v<std::invoke_result_t<C&>>) {
            cleanup();
        } else {
            co_await cleanup();
        }
    } catch (...) {
        // The body's failure, kept above, goes first; the cleanup's own goes on only without one.
        if (!failure) {
            throw;
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*value);
    }
}

} // namespace korvane
