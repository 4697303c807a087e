#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "Concurrency/TurnSignal.h"
#include "KorvaneApp/Camera/CameraBusyRetry.h"

#include <deque>
#include <memory>

namespace korvane {

// The one road of the session's card requests: the camera answers one at a time, so one
// operation runs at a time. Waiting operations of the interactive lane (what the user looks at or
// asked for) go before those of the background lane (thumbnails), first come first served within
// a lane, and each operation runs under the busy retry, holding the queue across its attempts and
// pauses. An actor; it lives as long as the session service and is not reset by a disconnect.
class CameraContentsQueue final : public Actor, public std::enable_shared_from_this<CameraContentsQueue> {
public:
    enum class Lane { interactive, background };

    // `base` runs the strand's jobs (a TestLoop in tests).
    static std::shared_ptr<CameraContentsQueue> make(Clock& clock, CameraBusyRetryDelays delays,
                                                     Executor& base = ThreadPool::shared());

    const CameraBusyRetryDelays& delays() const noexcept { return delays_; }

    // Runs `operation()` (returning an awaitable) when its turn comes and returns its result or
    // rethrows its error, after the queue has passed on. A caller cancelled while waiting keeps its
    // place, and when its turn comes fails with CancellationError without running, passing the
    // turn on at once. The whole operation is what a busy answer repeats.
    template <class F> auto run(Lane lane, F operation) -> Async<AsyncResultOf<F>>;

    // No operation holds the queue (read on the strand).
    Async<bool> isFree();

private:
    struct Private {};

public:
    CameraContentsQueue(Private, Clock& clock, CameraBusyRetryDelays delays, Executor& base);

private:
    // Parks the caller in its lane until the queue is handed to it.
    Async<void> enqueue(Lane lane);
    // Hands the queue to the next waiter (interactive first) or frees it.
    void releaseNext();

    Clock& clock_;
    const CameraBusyRetryDelays delays_;
    bool busy_ = false;
    std::deque<std::shared_ptr<TurnSignal>> interactive_;
    std::deque<std::shared_ptr<TurnSignal>> background_;
};

template <class F> auto CameraContentsQueue::run(Lane lane, F operation) -> Async<AsyncResultOf<F>> {
    using T = AsyncResultOf<F>;
    return isolated([self = shared_from_this(), lane,
                     operation = std::move(operation)]() mutable -> Async<T> {
        self->assertIsolated();
        if (self->busy_) {
            try {
                co_await self->enqueue(lane); // handed over with `busy_` still set
            } catch (const CancellationError&) {
                // The turn came to a caller whose task ends its awaits once cancelled (an owner's
                // lifetime): it holds the queue all the same, so it passes it on.
                self->releaseNext();
                throw;
            }
        } else {
            self->busy_ = true;
        }
        if (isCancelled()) {
            self->releaseNext();
            throw CancellationError();
        }
        co_return co_await withCleanup(
            [&] { return retryingBusy(self->clock_, self->delays_, [&operation] { return operation(); }); },
            [&self] { self->releaseNext(); });
    });
}

} // namespace korvane
