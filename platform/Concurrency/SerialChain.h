#pragma once

#include "Concurrency/Task.h"

#include <mutex>

namespace korvane {

// Work that runs one piece at a time in the order it was enqueued: each piece is a task that
// first waits for the previous piece to end (whatever its outcome) and then runs.
class SerialChain {
public:
    explicit SerialChain(Executor& executor)
        : executor_(executor) {}

    template <class F> auto enqueue(F fn) -> Task<AsyncResultOf<F>> {
        std::lock_guard lock(mutex_);
        Task<void> previous = last_;
        auto piece = spawn(executor_, [previous, fn = std::move(fn)]() mutable -> Async<AsyncResultOf<F>> {
            if (previous) {
                co_await previous; // the marker below never fails
            }
            co_return co_await fn();
        });
        // A marker that ends when the piece ends, failed or not, for the next piece to wait on.
        last_ = spawn(executor_, [piece]() -> Async<void> {
            try {
                co_await piece;
            } catch (...) {
                // The piece's own awaiters get its failure or cancellation; the marker, never cancelled
                // itself, only says that it ended.
            }
        });
        return piece;
    }

private:
    Executor& executor_;
    std::mutex mutex_;
    Task<void> last_;
};

} // namespace korvane
