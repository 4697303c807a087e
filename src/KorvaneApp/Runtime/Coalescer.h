#pragma once

#include "Concurrency/Clock.h"

#include <functional>
#include <memory>

namespace korvane {

// Rate limiter for GUI-thread actions: the first request runs at once; further requests within
// the window collapse into one run of the latest at the window's end, which opens the next window.
class Coalescer {
public:
    // Windows are measured on the continuous clock.
    explicit Coalescer(Clock::Duration interval);
    Coalescer(Clock::Duration interval, Clock& clock);
    // Drops the pending action and ends the window's sleep at once: a sleep left armed would
    // outlive its owner and be resumed on an executor that may be gone too.
    ~Coalescer();
    Coalescer(const Coalescer&) = delete;
    Coalescer& operator=(const Coalescer&) = delete;

    void schedule(std::function<void()> action);
    // Runs the pending action now, if there is one; the window stays open until its end, and a
    // request inside it waits as before.
    void runPending();
    // Closes the window at once and drops the pending action.
    void cancel();
    bool waiting() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace korvane
