/*
 * Keeps the location switch, the latest fix and at most one current fetch in step. Turning the
 * switch on, or a turn that finds no fresh fix, starts a fetch; its answer goes through apply(),
 * which settles the status and stores the fix. A turn waits a limited time for that fetch and then
 * takes whatever fix is held. Cancelling a fetch detaches it from the state, so its late answer is
 * dropped. The object must be owned by a shared_ptr before a fetch or a turn starts.
 */
#include "KorvaneAppCore/assistant/ChatLocationSharing.h"

#include "Concurrency/CancellationCallback.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Race.h"
#include "Concurrency/WorkerPool.h"
#include "Defaults/PreferenceStore.h"

#include <atomic>

namespace korvane {

ChatLocationSharing::Locate ChatLocationSharing::offGuiThread(BlockingLocate locate) {
    return [locate = std::move(locate)]() -> Async<LocateResult> {
        // Shared and atomic: the cancellation callback sets it while the worker thread may be
        // reading it. The blocking call is not interrupted, it learns of the cancellation by
        // polling.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        CancellationCallback onCancel(currentTask(), [cancelled] { cancelled->store(true); });
        co_return co_await WorkerPool::shared().run([locate, cancelled] {
            return locate(std::chrono::duration_cast<std::chrono::milliseconds>(systemTimeLimit),
                          [cancelled] { return cancelled->load(); });
        });
    };
}

// A stored switch that is on starts as `locating` with no fetch running: weak_from_this() is still
// empty in a constructor, so the first request has to start it.
ChatLocationSharing::ChatLocationSharing(PreferenceStore& defaults, Locate locate, Now now, Clock& clock)
    : status_(defaults.boolValue(defaultsKey).value_or(false) ? Status::locating : Status::off)
    , defaults_(defaults)
    , locate_(std::move(locate))
    , now_(std::move(now))
    , clock_(clock) {}

ChatLocationSharing::~ChatLocationSharing() {
    refreshTask_.cancel();
}

bool ChatLocationSharing::isEnabled() const {
    const auto current = status();
    return current != Status::off && current != Status::denied;
}

void ChatLocationSharing::setEnabled(bool enabled) {
    // Returns when nothing would change. Switching off while denied also ends here, so the refusal
    // stays until clearDenied(); switching on while denied goes on and tries again.
    if (status() == Status::off ? !enabled : enabled == isEnabled()) {
        return;
    }
    defaults_.set(defaultsKey, enabled);
    if (!enabled) {
        cancelFetch();
        forgetFix();
        status_.set(Status::off);
        return;
    }
    status_.set(Status::locating);
    refresh();
}

bool ChatLocationSharing::hasFreshFix() const {
    // The age counts from the fix's own time stamp, not from its arrival: at 299 s it is fresh, at
    // 300 s it is not.
    return latestFix() && fixDate_ && now_() - *fixDate_ < maxFixAge;
}

bool ChatLocationSharing::isFetching() const {
    return fetching_;
}

bool ChatLocationSharing::refreshIfNeeded() {
    if (!isActive() || status() == Status::denied) {
        return false;
    }
    if (hasFreshFix()) {
        return true;
    }
    // A running fetch is left alone, because refresh() would cancel it and begin again at each
    // request.
    if (!isFetching()) {
        refresh();
    }
    return false;
}

void ChatLocationSharing::refresh() {
    cancelFetch();
    // With a fix held the status stays as it is, so a refetch does not take the fix from view. The
    // switch is not checked here; refreshIfNeeded() and setEnabled() see to that before they call.
    if (!latestFix() && status() != Status::locating) {
        status_.set(Status::locating);
    }
    // Set before the spawn, so that a fetch ending within it leaves its own false standing.
    fetching_ = true;
    refreshTask_ = spawn(GuiThread::executor(), [weak = weak_from_this()]() -> Async<void> {
        Locate locate;
        if (auto self = weak.lock()) {
            // The copy keeps the callable and its captures alive across the wait without keeping
            // the whole object alive.
            locate = self->locate_;
        } else {
            co_return;
        }
        LocateResult result = LocateResult::unavailable();
        try {
            result = co_await locate();
        } catch (...) {
            // A fetch that fails found no location; a cancelled one is told apart just below.
        }
        // Whoever cancelled this fetch has replaced or cleared it.
        if (isCancelled()) {
            // Going on would clear `fetching_` while a newer fetch is running.
            co_return;
        }
        if (auto self = weak.lock()) {
            self->fetching_ = false;
            self->apply(result);
        }
    });
}

Async<std::optional<AssistantTurnLocation>> ChatLocationSharing::locationForTurn() {
    auto self = shared_from_this();
    if (!isActive() || status() == Status::denied) {
        co_return std::nullopt;
    }
    refreshIfNeeded();
    if (isFetching()) {
        // A copy, since refresh() or cancelFetch() may replace the member during the wait.
        Task<void> fetch = refreshTask_;
        Clock& clock = clock_;
        try {
            // Waiting on the fetch never cancels it: when the wait is over it goes on by itself.
            co_await race([fetch]() -> Async<void> { co_await fetch; },
                          [&clock]() -> Async<void> { co_await clock.sleepReporting(turnWait); },
                          RaceLoser::leaveRunning);
        } catch (...) {
            // A cancelled turn stops waiting; what is held is sent.
        }
    }
    // Checked again because the switch may have gone off, or the fetch been refused, during the
    // wait.
    if (!isActive() || status() == Status::denied) {
        co_return std::nullopt;
    }
    // With a fix 400 s old and a fetch taking 5 s, the old fix is sent after 3 s and the new one
    // serves the next turn.
    co_return latestFix();
}

void ChatLocationSharing::stopLocating() {
    cancelFetch();
    // No answer will come now to end `locating`. The switch stays on, so a later turn fetches
    // again.
    if (status() == Status::locating) {
        status_.set(latestFix() ? Status::ready : Status::unavailable);
    }
}

void ChatLocationSharing::clearDenied() {
    if (status() == Status::denied) {
        status_.set(Status::off);
    }
}

void ChatLocationSharing::apply(const LocateResult& result) {
    if (status() == Status::off || status() == Status::denied) {
        return;
    }
    if (result.result == LocateResult::Case::denied) {
        // Only the switch is stored, not the refusal, so an object created later from this setting
        // starts as `off`.
        defaults_.set(defaultsKey, false);
        forgetFix();
        status_.set(Status::denied);
        return;
    }
    if (result.result == LocateResult::Case::located) {
        // Numbers that yield no fix fall through to the last line, like a failed fetch.
        if (auto fix = AssistantTurnLocation::fromFix(result.latitude, result.longitude, result.accuracy)) {
            latestFix_.set(std::move(fix));
            fixDate_ = result.at;
            status_.set(Status::ready);
            return;
        }
    }
    // An older fix survives a failure along with its date, so once stale it is still fetched anew
    // at the next request.
    status_.set(latestFix() ? Status::ready : Status::unavailable);
}

void ChatLocationSharing::cancelFetch() {
    refreshTask_.cancel();
    refreshTask_ = {};
    fetching_ = false;
}

void ChatLocationSharing::forgetFix() {
    latestFix_.set(std::nullopt);
    fixDate_.reset();
}

} // namespace korvane
