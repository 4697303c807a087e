/*
 * Runs an action repeatedly from a spawned task that sleeps between calls, and hands back a
 * function that cancels the task.
 */
#include "KorvaneTransfer/connection/IntervalTimer.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/ThreadPool.h"

namespace korvane {

std::function<void()> systemIntervalTimer(Clock::Duration interval, std::function<void()> action,
                                          Clock& clock, Executor& executor) {
    // The clock is held by reference and must outlive the task. An exception from the action
    // leaves the loop and ends the timer.
    auto task = spawn(executor, [&clock, interval, action = std::move(action)]() -> Async<void> {
        for (;;) {
            if (co_await clock.sleepUntilReporting(clock.now() + interval) == SleepEnd::cancelled ||
                isCancelled()) {
                co_return;
            }
            action();
        }
    });
    return [task] { task.cancel(); };
}

std::function<void()> systemIntervalTimer(Clock::Duration interval, std::function<void()> action) {
    return systemIntervalTimer(interval, std::move(action), ContinuousClock::shared(), ThreadPool::shared());
}

} // namespace korvane
