#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/MainActor.h"
#include "Concurrency/Task.h"

#include <memory>

namespace korvane {

// A main-actor timer of a surface: after the wait, unless cancelled, runs `fire` with its owner,
// held weakly so that a timer never keeps a surface alive and a released one ends silently.
template <class Owner, class Fire>
Task<void> surfaceTimer(Clock& clock, Clock::Duration wait, std::weak_ptr<Owner> owner, Fire fire) {
    return spawn(MainActor::executor(),
                 [clock = &clock, wait, owner = std::move(owner), fire = std::move(fire)]() -> Async<void> {
                     const SleepEnd end = co_await clock->sleepReporting(wait);
                     auto self = owner.lock();
                     if (!self || end == SleepEnd::cancelled || isCancelled()) {
                         co_return;
                     }
                     fire(*self);
                 });
}

} // namespace korvane
