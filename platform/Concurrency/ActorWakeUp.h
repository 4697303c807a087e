#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"

#include <memory>

namespace korvane {

// A delayed wake-up of an actor that holds it only weakly, so that a wait nobody needs keeps
// nothing alive. Such a wait must not sleep on the actor's strand: the strand dies with its
// actor, and a wake-up posted to a freed strand is a use after free. It sleeps on `base` instead
// (the executor under the strand, which outlives every actor on it) and moves onto the actor's
// strand only while it holds the actor; then `fn(actor)` runs there. A cancel made on the strand
// after the sleep had ended but before the hop is still honoured: the wake-up looks again once
// it is on the strand.
namespace detail {
template <class Owner, class F>
auto wakeUp(std::weak_ptr<Owner> owner, Clock& clock, Clock::Duration delay, F fn) {
    return [owner = std::move(owner), &clock, delay, fn = std::move(fn)]() mutable -> Async<void> {
        if (co_await clock.sleepReporting(delay) == SleepEnd::cancelled) {
            co_return;
        }
        std::shared_ptr<Owner> self = owner.lock();
        if (!self) {
            co_return;
        }
        // Back on `base` before `self` goes: the actor may be freed with it, its strand too.
        co_await onExecutor(self->executor(), [&]() -> Async<void> {
            if (!isCancelled()) {
                fn(*self);
            }
            co_return;
        });
    };
}
} // namespace detail

template <class Owner, class F>
Task<void> wakeAfter(Executor& base, std::weak_ptr<Owner> owner, Clock& clock, Clock::Duration delay, F fn) {
    return spawn(base, detail::wakeUp(std::move(owner), clock, delay, std::move(fn)));
}
// The same, held by `scope` (the owner's work): the owner's take-down cancels and awaits it, and
// one asked for after the take-down never fires.
template <class Owner, class F>
Task<void> wakeAfter(TaskScope& scope, Executor& base, std::weak_ptr<Owner> owner, Clock& clock,
                     Clock::Duration delay, F fn) {
    return scope.spawn(base, detail::wakeUp(std::move(owner), clock, delay, std::move(fn)));
}

} // namespace korvane
