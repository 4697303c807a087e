#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneClients/assistant/AssistantTurnEvent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace korvane {

class Executor;

// The producing side of one turn's event stream. Structural changes go out at once, runs of
// small ones at most once per snapshot interval with the newest message, and the stream ends
// exactly once: nothing follows its terminal event. The turn's task, the emitter's own timers and
// the stream's termination all reach it, from any thread.
class TurnEmitter : public std::enable_shared_from_this<TurnEmitter> {
public:
    using Continuation = Channel<AssistantTurnStream::Item>;

    // The timers sleep on `clock` in tasks on `timers`; both must outlive the emitter's timers.
    static std::shared_ptr<TurnEmitter> make(Continuation continuation, Clock::Duration snapshotInterval,
                                             Clock& clock, Executor& timers);

    void started(std::optional<std::string> messageId, std::optional<AssistantMessageMetadata> metadata);
    // Offers the live message; `immediate` for structural changes and the final snapshot.
    void submit(AssistantUIMessage message, bool immediate);
    // Offers a small change of the live message, read through `current` only when a snapshot goes
    // out (now, or when the flush timer fires): a long message is not copied for every delta that
    // the pacing drops. `current` is called on the timers' executor, so what it reads must belong
    // there.
    void submitLatest(std::function<AssistantUIMessage()> current);
    // The flush timer's action: puts out the waiting message unless the generation moved on.
    void flush(std::uint64_t generation);
    // Puts out the terminal event and ends the stream.
    void finish(AssistantTurnEvent event);
    // Finishes with the event after the grace, unless the stream ends before; a later call while
    // one waits changes nothing.
    void finish(AssistantTurnEvent event, Clock::Duration grace);
    // Ends the stream with the error and no event.
    void fail(std::exception_ptr error);
    // Ends the stream with neither an event nor an error.
    void close();
    // Resumes once the consumer has taken every event put out so far, or the stream has ended: the
    // turn reads no further ahead of the consumer than one batch of events.
    Async<void> drained() const { return continuation_.drained(); }

    TurnEmitter(Continuation continuation, Clock::Duration snapshotInterval, Clock& clock, Executor& timers);

private:
    // Marks the emitter closed and voids every waiting snapshot and timer; false when it already was.
    bool end();
    // Under the lock: the flush timer for a waiting snapshot, unless one runs.
    void armFlushTimer(Clock::Instant now);

    const Continuation continuation_;
    const Clock::Duration snapshotInterval_;
    Clock& clock_;
    Executor& timers_;

    struct State {
        bool isClosed = false;
        std::optional<AssistantUIMessage> pending;
        std::function<AssistantUIMessage()> pendingSource; // instead of `pending`
        std::optional<Clock::Instant> lastSnapshot;
        std::uint64_t generation = 0;
        std::optional<Task<void>> flushTimer;
        std::optional<Task<void>> settleTimer;
    };
    std::mutex mutex_;
    State state_;
};

} // namespace korvane
