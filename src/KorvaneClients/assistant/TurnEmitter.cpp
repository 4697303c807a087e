/*
 * Feeds one turn's events into its stream and limits how often snapshots go out. A snapshot that
 * comes too soon is held back, replaced by newer ones, and sent by a flush timer once the interval
 * is over. One mutex guards the state; snapshots are sent while it is held, so none can follow the
 * terminal event. Finishing, failing and closing all pass through `end`, which lets just one of
 * them through.
 */
#include "KorvaneClients/assistant/TurnEmitter.h"

namespace korvane {

namespace {

void cancelTimer(std::optional<Task<void>>& timer) {
    if (timer) {
        timer->cancel();
    }
    timer.reset();
}

} // namespace

// Shared ownership is needed because the timers reach the emitter through `weak_from_this`;
// without it they would find nothing to call.
std::shared_ptr<TurnEmitter> TurnEmitter::make(Continuation continuation, Clock::Duration snapshotInterval,
                                               Clock& clock, Executor& timers) {
    return std::make_shared<TurnEmitter>(std::move(continuation), snapshotInterval, clock, timers);
}

TurnEmitter::TurnEmitter(Continuation continuation, Clock::Duration snapshotInterval, Clock& clock,
                         Executor& timers)
    : continuation_(std::move(continuation))
    , snapshotInterval_(snapshotInterval)
    , clock_(clock)
    , timers_(timers) {}

void TurnEmitter::started(std::optional<std::string> messageId,
                          std::optional<AssistantMessageMetadata> metadata) {
    std::lock_guard lock(mutex_);
    if (state_.isClosed) {
        return;
    }
    continuation_.send(
        AssistantTurnEvent{AssistantTurnEvent::Started{std::move(messageId), std::move(metadata)}});
}

// Call with the lock held and `lastSnapshot` set. A timer already running is kept, so a steady
// flow of updates cannot push the flush back.
void TurnEmitter::armFlushTimer(Clock::Instant now) {
    if (state_.flushTimer) {
        return;
    }
    // With an interval of 100 ms and the last snapshot 30 ms ago, the timer sleeps for the
    // remaining 70 ms.
    const Clock::Duration delay = snapshotInterval_ - (now - *state_.lastSnapshot);
    state_.flushTimer = spawn(
        timers_,
        [weak = weak_from_this(), clock = &clock_, delay, generation = state_.generation]() -> Async<void> {
            co_await clock->sleepReporting(delay); // woken early or not, the generation decides
            if (auto self = weak.lock()) {
                self->flush(generation);
            }
        });
}

void TurnEmitter::submit(AssistantUIMessage message, bool immediate) {
    std::lock_guard lock(mutex_);
    if (state_.isClosed) {
        return;
    }
    const Clock::Instant now = clock_.now();
    // At most one of `pending` and `pendingSource` is set, so the newest submission is the one
    // flushed.
    state_.pendingSource = nullptr;
    if (state_.lastSnapshot && !immediate && now - *state_.lastSnapshot < snapshotInterval_) {
        state_.pending = std::move(message);
        armFlushTimer(now);
        return;
    }
    state_.pending.reset();
    // A flush timer that has already woken and waits for the lock then finds its generation
    // outdated and sends nothing.
    ++state_.generation;
    cancelTimer(state_.flushTimer);
    state_.lastSnapshot = now;
    continuation_.send(AssistantTurnEvent{AssistantTurnEvent::Snapshot{std::move(message)}});
}

void TurnEmitter::submitLatest(std::function<AssistantUIMessage()> current) {
    std::lock_guard lock(mutex_);
    if (state_.isClosed) {
        return;
    }
    const Clock::Instant now = clock_.now();
    state_.pending.reset();
    if (state_.lastSnapshot && now - *state_.lastSnapshot < snapshotInterval_) {
        // Only the function is stored, so the message is built once at flush time, however many
        // updates came before. It runs with the lock held, so it should be quick.
        state_.pendingSource = std::move(current);
        armFlushTimer(now);
        return;
    }
    state_.pendingSource = nullptr;
    ++state_.generation;
    cancelTimer(state_.flushTimer);
    state_.lastSnapshot = now;
    continuation_.send(AssistantTurnEvent{AssistantTurnEvent::Snapshot{current()}});
}

void TurnEmitter::flush(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (state_.isClosed || generation != state_.generation || (!state_.pending && !state_.pendingSource)) {
        return;
    }
    AssistantUIMessage message = state_.pending ? std::move(*state_.pending) : state_.pendingSource();
    state_.pending.reset();
    state_.pendingSource = nullptr;
    ++state_.generation;
    // The timer calling here is the flush timer itself: it is let go of, not cancelled.
    state_.flushTimer.reset();
    // The interval is counted from the actual flush, which may be later than planned.
    state_.lastSnapshot = clock_.now();
    continuation_.send(AssistantTurnEvent{AssistantTurnEvent::Snapshot{std::move(message)}});
}

// Snapshots still go out during the grace period. The first event given here wins over later
// graced ones, but an immediate finish, failure or close overrides it.
void TurnEmitter::finish(AssistantTurnEvent event, Clock::Duration grace) {
    std::lock_guard lock(mutex_);
    if (state_.isClosed || state_.settleTimer) {
        return;
    }
    state_.settleTimer = spawn(
        timers_,
        [weak = weak_from_this(), clock = &clock_, grace, event = std::move(event)]() mutable -> Async<void> {
            const SleepEnd end = co_await clock->sleepReporting(grace);
            // A cancelled sleep does not mean that the grace period is over, so the event is not
            // sent.
            if (end == SleepEnd::cancelled || isCancelled()) {
                co_return;
            }
            if (auto self = weak.lock()) {
                self->finish(std::move(event));
            }
        });
}

bool TurnEmitter::end() {
    std::optional<Task<void>> flushTimer, settleTimer;
    {
        std::lock_guard lock(mutex_);
        if (state_.isClosed) {
            return false;
        }
        // A held-back snapshot is dropped, not sent.
        state_.pending.reset();
        state_.pendingSource = nullptr;
        ++state_.generation;
        flushTimer = std::exchange(state_.flushTimer, std::nullopt);
        settleTimer = std::exchange(state_.settleTimer, std::nullopt);
        state_.isClosed = true;
    }
    // Cancelled outside the lock: the settle timer may be the caller, and cancelling it only
    // stops what is left of it.
    cancelTimer(flushTimer);
    cancelTimer(settleTimer);
    return true;
}

void TurnEmitter::finish(AssistantTurnEvent event) {
    if (!end()) {
        return;
    }
    continuation_.send(std::move(event));
    continuation_.finish();
}

// Ends the stream with an error in place of a terminal event.
void TurnEmitter::fail(std::exception_ptr error) {
    if (!end()) {
        return;
    }
    continuation_.send(std::move(error));
    continuation_.finish();
}

// Ends the stream with neither event nor error; does nothing if it has already ended.
void TurnEmitter::close() {
    if (end()) {
        continuation_.finish();
    }
}

} // namespace korvane
