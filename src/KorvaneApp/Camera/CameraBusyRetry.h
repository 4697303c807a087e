#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <type_traits>
#include <vector>

namespace korvane {

// The pauses between the attempts of a request the camera answered busy: entry i comes before
// attempt i + 2, so the list's length is the number of retries.
using CameraBusyRetryDelays = std::vector<Clock::Duration>;

// 0.3 s, 0.6 s and 0.9 s: a request is sent at most four times.
CameraBusyRetryDelays defaultBusyRetryDelays();

// True for the camera's busy answer (HTTP 503, `CCAPIError` pairingRequired), whatever message
// it carries; false for every other error and for none.
bool isCameraBusy(const std::exception_ptr& error) noexcept;

// Runs `operation()` (returning an awaitable) and, while the camera answers busy and pauses are
// left, runs it again after the next pause, counted on `clock` from the moment the answer came.
// Every other outcome passes through unchanged, as does the busy answer once the pauses are used
// up. A cancelled pause ends the call with the cancellation and sends nothing more. The
// operation runs on the caller's executor each time (the caller's actor, when called on one),
// and whatever the caller holds stays held across every attempt and pause.
template <class F>
auto retryingBusy(Clock& clock, CameraBusyRetryDelays delays, F operation) -> Async<AsyncResultOf<F>> {
    using T = AsyncResultOf<F>;
    for (std::size_t attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                co_return;
            } else {
                co_return co_await operation();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= delays.size() || !isCameraBusy(failure)) {
            std::rethrow_exception(failure);
        }
        co_await clock.sleepUntil(clock.now() + delays[attempt]);
    }
}

} // namespace korvane
