#pragma once

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/QueryPolicy.h"

#include <algorithm>
#include <functional>

namespace korvane {

// Calls `load` and applies the retry rule after each failure: give up on a cancellation error,
// when the task has been cancelled, or when the retries are used up; otherwise sleep
// queryRetryDelay(attempt) on `clock` and try again. Rethrows the last failure (or the sleep's
// cancellation).
template <class T>
Async<T> loadWithRetries(const QueryPolicy& policy, Clock& clock, std::function<Async<T>()> load) {
    const int retries = std::max(0, policy.retries);
    const auto retryDelay = policy.retryDelay;
    for (int attempt = 0;; ++attempt) {
        auto loaded = co_await korvane::attempt(load());
        if (loaded.ok()) {
            co_return std::move(loaded).value();
        }
        const std::exception_ptr failure = loaded.error();
        if (isCancellation(failure) || isCancelled() || attempt == retries) {
            std::rethrow_exception(failure);
        }
        co_await clock.sleepUntil(clock.now() + queryRetryDelay(retryDelay, attempt));
    }
}

} // namespace korvane
