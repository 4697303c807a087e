#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"

#include <chrono>
#include <functional>

namespace korvane {

// Starts a repeating timer that calls the action every interval and returns the function that
// stops it. Both the action and the stop function may be called from any thread.
using IntervalTimer =
    std::function<std::function<void()>(Clock::Duration interval, std::function<void()> action)>;

// How often connectivity is asked again after the connection was lost.
inline constexpr Clock::Duration defaultOnlinePollInterval = std::chrono::seconds(5);

// The timer of the application: a task on `executor` that sleeps one interval on `clock`, calls
// the action, and sleeps again, each deadline taken after the action returned, so actions are at
// least one interval apart. Stopping it during a sleep ends it without a further action.
std::function<void()> systemIntervalTimer(Clock::Duration interval, std::function<void()> action,
                                          Clock& clock, Executor& executor);
// The same on the continuous clock and the shared thread pool.
std::function<void()> systemIntervalTimer(Clock::Duration interval, std::function<void()> action);

} // namespace korvane
