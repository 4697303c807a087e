#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TaskCore.h"
#include "Concurrency/ThreadPool.h"

#include <optional>
#include <type_traits>

namespace korvane {

// Threads for blocking work (hashing, image and video work, SQLite). `run` hands the callable to
// a worker and resumes the awaiting task on its own executor with the result or the error:
//
//     auto digest = co_await WorkerPool::shared().run([path] { return hashFile(path); });
//
// Blocking work cannot be interrupted; a long job that should stop early captures
// `currentTask()` before it is handed over and polls `isCancelled()` on that handle.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads)
        : pool_(threads) {}

    template <class F> auto run(F fn) -> Async<std::invoke_result_t<F&>> {
        Awaiter<F> awaiter{pool_, std::move(fn), std::nullopt, nullptr};
        co_return co_await awaiter;
    }

    // The pool's threads as an executor, for a task whose every step between waits may block
    // (a file watcher that stats and reads between sleeps): it runs there instead of hopping
    // onto the pool for each step.
    Executor& executor() noexcept { return pool_; }

    // No blocking job waiting or running at this moment.
    bool isIdle() const { return pool_.isIdle(); }

    static WorkerPool& shared();

private:
    template <class F> struct Awaiter {
        using R = std::invoke_result_t<F&>;
        ThreadPool& pool;
        F fn;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        std::exception_ptr error;

        bool await_ready() const noexcept { return false; }
        KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            pool.post([this, core, h] {
                try {
                    if constexpr (std::is_void_v<R>) {
                        fn();
                        value.emplace(true);
                    } else {
                        value.emplace(fn());
                    }
                } catch (...) {
                    // Thrown again in the task that awaits the work, on its own executor.
                    error = std::current_exception();
                }
                core->resume(h);
            });
        }
        R await_resume() {
            if (error) {
                std::rethrow_exception(error);
            }
            if constexpr (!std::is_void_v<R>) {
                return std::move(*value);
            }
        }
    };

    ThreadPool pool_;
};

} // namespace korvane
