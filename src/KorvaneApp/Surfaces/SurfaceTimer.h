#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"

namespace korvane {

// A GUI-thread timer of a surface: after the wait, unless cancelled, runs `fire`; held by the
// surface's lifetime, so that a timer ends with its surface.
template <class Fire>
Task<void> surfaceTimer(Lifetime& lifetime, Clock& clock, Clock::Duration wait, Fire fire) {
    return lifetime.spawn([clock = &clock, wait, fire = std::move(fire)]() mutable -> Async<void> {
        const SleepEnd end = co_await clock->sleepReporting(wait);
        if (end == SleepEnd::cancelled) {
            co_return;
        }
        fire();
    });
}

} // namespace korvane
