#include "KorvaneTransfer/hub/SettledRelease.h"

#include <algorithm>
#include <malloc.h>
#include <thread>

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

void releaseFreedMemory() {
    ::malloc_trim(0);
}

void limitAllocatorRetention() {
    ::mallopt(M_ARENA_MAX, int(2 * std::max(2u, std::thread::hardware_concurrency())));
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

} // namespace korvane
