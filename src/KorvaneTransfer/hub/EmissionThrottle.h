#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"

#include <functional>
#include <optional>

namespace korvane {

// Lets the hub's merged state out at most once per interval: the first change after a quiet spell
// goes out at once, and every change inside the interval after an emission is held and goes out
// together, once, when the interval is over. The wake-up it sleeps for is its own work; `shutdown`
// cancels and awaits it, and nothing is due after it.
class EmissionThrottle {
public:
    // `wake` runs on `executor` when a held emission is due; it reaches the owner only weakly,
    // since the owner may be gone by then.
    EmissionThrottle(Clock& clock, Executor& executor, Clock::Duration interval, std::function<void()> wake);
    ~EmissionThrottle();

    // Asks for an emission: true when it is due now; false when it is held for the wake-up.
    bool request();
    // The wake-up came: true when the held emission is still due.
    bool woke();
    // An emission went out now: a pending wake-up is no longer wanted.
    void emitted();
    Async<void> shutdown();

private:
    Clock& clock_;
    Executor& executor_;
    Clock::Duration interval_;
    std::function<void()> wake_;
    std::optional<Clock::Instant> lastEmitAt_;
    Task<void> timer_;
    bool closed_ = false;
    TaskScope work_;
};

} // namespace korvane
