/*
 * Turns a run of busy flags into one delayed call: the fall from busy to idle starts a timer task,
 * a return to busy cancels it, and a repeated idle report leaves the running timer alone.
 */
#include "KorvaneTransfer/hub/SettledRelease.h"

#include <utility>

namespace korvane {

SettledRelease::SettledRelease(Clock& clock, Executor& executor, Clock::Duration delay,
                               std::function<void()> release)
    : clock_(clock)
    , executor_(executor)
    , delay_(delay)
    , release_(std::move(release)) {}

SettledRelease::~SettledRelease() {
    timer_.cancel();
}

void SettledRelease::observe(bool busy) {
    const bool wasBusy = std::exchange(busy_, busy);
    if (busy) {
        timer_.cancel();
        timer_ = {};
        return;
    }
    if (!wasBusy || closed_) {
        return;
    }
    // The task gets copies and the clock's reference, not `this`, so it reads no member of the
    // object.
    timer_ = work_.spawn(executor_, [release = release_, delay = delay_, &clock = clock_]() -> Async<void> {
        if (co_await clock.sleepReporting(delay) != SleepEnd::elapsed) {
            co_return;
        }
        release();
    });
}

Async<void> SettledRelease::shutdown() {
    closed_ = true;
    timer_.cancel();
    timer_ = {};
    co_await work_.shutdown();
}

} // namespace korvane
