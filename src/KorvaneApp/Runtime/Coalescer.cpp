#include "KorvaneApp/Runtime/Coalescer.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"

#include <optional>

namespace korvane {

struct Coalescer::Core : std::enable_shared_from_this<Coalescer::Core> {
    Core(Clock::Duration interval, Clock& clock)
        : interval(interval)
        , clock(clock) {}

    const Clock::Duration interval;
    Clock& clock;
    bool waiting = false;
    // Set when the owner goes; an action run at a window's end may be what destroys it.
    bool released = false;
    std::optional<std::function<void()>> pending;
    Task<void> task;

    void schedule(std::function<void()> action) {
        GuiThread::assertIsolated("Coalescer");
        if (waiting) {
            pending = std::move(action);
            return;
        }
        action();
        if (released) {
            return;
        }
        waiting = true;
        // The previous window's handle is released, not cancelled.
        task = spawn(GuiThread::executor(),
                     [weak = weak_from_this(), interval = interval, clock = &clock]() -> Async<void> {
                         // Hold the coalescer only after the sleep: while it waits it must not keep it alive.
                         co_await clock->sleepReporting(interval);
                         auto self = weak.lock();
                         if (!self || isCancelled()) {
                             co_return;
                         }
                         self->waiting = false;
                         if (self->pending) {
                             auto next = std::move(*self->pending);
                             self->pending.reset();
                             self->schedule(std::move(next));
                         }
                     });
    }
};

Coalescer::Coalescer(Clock::Duration interval)
    : Coalescer(interval, ContinuousClock::shared()) {}

Coalescer::Coalescer(Clock::Duration interval, Clock& clock)
    : core_(std::make_shared<Core>(interval, clock)) {}

Coalescer::~Coalescer() {
    // The window's task holds the coalescer only weakly and would otherwise sleep on after it.
    core_->released = true;
    core_->task.cancel();
}

void Coalescer::schedule(std::function<void()> action) {
    core_->schedule(std::move(action));
}

void Coalescer::runPending() {
    GuiThread::assertIsolated("Coalescer");
    if (!core_->pending) {
        return;
    }
    auto action = std::move(*core_->pending);
    core_->pending.reset();
    action();
}

void Coalescer::cancel() {
    GuiThread::assertIsolated("Coalescer");
    core_->task.cancel();
    core_->task = Task<void>();
    core_->waiting = false;
    core_->pending.reset();
}

bool Coalescer::waiting() const {
    return core_->waiting;
}

} // namespace korvane
