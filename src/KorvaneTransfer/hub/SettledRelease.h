#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "Concurrency/FreedMemory.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"

#include <functional>

namespace korvane {

// Gives the memory a review or a batch left behind back to the system once the hub has settled:
// when the states it emits have shown nothing reviewed or sent for `delay` (long enough for the
// queue's last save after the end to be written), `release` runs once, until the hub is busy and
// settles again; in the program it is `releaseFreedMemory`. A return to work inside the delay
// cancels it. The wait is its own work; `shutdown` cancels and awaits it, and nothing runs after it.
class SettledRelease {
public:
    // `release` runs on `executor`; it may block, so it belongs on a worker.
    SettledRelease(Clock& clock, Executor& executor, Clock::Duration delay, std::function<void()> release);
    ~SettledRelease();

    // Whether the state just emitted is reviewing or sending.
    void observe(bool busy);
    Async<void> shutdown();

private:
    Clock& clock_;
    Executor& executor_;
    Clock::Duration delay_;
    std::function<void()> release_;
    bool busy_ = false;
    bool closed_ = false;
    Task<void> timer_;
    TaskScope work_;
};

} // namespace korvane
