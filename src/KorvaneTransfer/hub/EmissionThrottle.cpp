/*
 * Decides when an emission may go out, but does not send it. The owner asks through request, calls
 * woke when the wake-up arrives, and reports through emitted, which starts the next interval;
 * until then a further request can be true again. The fields have no lock, so calls must not
 * overlap.
 */
#include "KorvaneTransfer/hub/EmissionThrottle.h"

namespace korvane {

EmissionThrottle::EmissionThrottle(Clock& clock, Executor& executor, Clock::Duration interval,
                                   std::function<void()> wake)
    : clock_(clock)
    , executor_(executor)
    , interval_(interval)
    , wake_(std::move(wake)) {}

EmissionThrottle::~EmissionThrottle() {
    timer_.cancel();
}

bool EmissionThrottle::request() {
    if (closed_) {
        return false;
    }
    const auto now = clock_.now();
    // With a 100 ms interval and an emission 30 ms ago, 70 ms remain.
    const auto wait = lastEmitAt_ ? interval_ - (now - *lastEmitAt_) : Clock::Duration::zero();
    // Changes during a pending sleep join that wake-up instead of starting another.
    if (timer_ && !timer_.isFinished()) {
        return false;
    }
    if (wait <= Clock::Duration::zero()) {
        return true;
    }
    timer_ = work_.spawn(executor_, [wake = wake_, wait, &clock = clock_]() -> Async<void> {
        if (co_await clock.sleepReporting(wait) != SleepEnd::elapsed) {
            co_return;
        }
        wake();
    });
    return false;
}

bool EmissionThrottle::woke() {
    timer_ = {};
    return !closed_;
}

void EmissionThrottle::emitted() {
    timer_.cancel();
    timer_ = {};
    lastEmitAt_ = clock_.now();
}

Async<void> EmissionThrottle::shutdown() {
    // Set before the await so that a request arriving meanwhile cannot spawn new work.
    closed_ = true;
    timer_.cancel();
    timer_ = {};
    co_await work_.shutdown();
}

} // namespace korvane
