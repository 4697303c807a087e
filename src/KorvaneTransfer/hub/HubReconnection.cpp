/*
 * Stops the halves when the connection is lost, puts entries that failed from it back in their
 * queues, and resumes when it returns. The entry points return at once and leave the awaiting to
 * tasks in `work_`, which hold the owner while they run. `conditions` is the shared state: `lost`
 * sets the stop there, the put-back reads it to decide whether to hold the queue, and `autoResume`
 * reads it to decide whether to act.
 */
#include "KorvaneTransfer/hub/HubReconnection.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Task.h"
#include "KorvaneTransfer/hub/HubItemFiles.h"

#include <set>
#include <utility>

namespace korvane {

HubReconnection::HubReconnection(Executor& executor, Context context, Owner& owner)
    : executor_(executor)
    , context_(std::move(context))
    , owner_(owner) {}

// The user's pause is tested first, so it wins when a stop is set too: failed entries are put back
// but no new stop is recorded.
HubReconnection::OnLoss HubReconnection::onLoss(const HubConditions& conditions) {
    if (conditions.pausedByUser) {
        return OnLoss::putBackOnly;
    }
    if (conditions.stopped) {
        return OnLoss::nothing;
    }
    return OnLoss::stop;
}

std::vector<std::string> HubReconnection::returning(const Session& session,
                                                    const std::vector<std::string>& ids) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    std::vector<std::string> result;
    for (const auto& entry : session.entries) {
        if (wanted.count(entry.id) == 0 ||
            (entry.status != UploadItemStatus::failed && entry.status != UploadItemStatus::interrupted)) {
            continue;
        }
        const auto& half = HubItemFiles::isVideoId(entry.id) ? session.video : session.photo;
        // Only entries of the half's current batch return; a failed one from an older batch is
        // left as it is.
        if (half.currentBatchId == entry.batchId) {
            result.push_back(entry.id);
        }
    }
    return result;
}

// The halves are judged differently: the photo half by being active, the video half by having open
// or interrupted entries. Neither is paused when its batch is outside the session.
std::pair<bool, bool> HubReconnection::halvesToPause(const Session& session) {
    const bool photo = session.photoInSession && session.photo.active;
    const bool video =
        session.videoInSession &&
        (session.video.hasOpenItems() || session.video.counts.count(UploadItemStatus::interrupted) > 0);
    return {photo, video};
}

void HubReconnection::start(std::function<Async<void>()> work) {
    auto owner = owner_.holder();
    // Without a holder nothing would keep the owner alive during the work, so none is started.
    if (!owner) {
        return;
    }
    work_.spawn(executor_, [owner, work = std::move(work)]() -> Async<void> { co_await work(); });
}

void HubReconnection::lost(const std::string& detail, UploadFailureCause cause, bool retrying) {
    auto& conditions = *context_.conditions;
    switch (onLoss(conditions)) {
    // The failed ids are not taken here, so they stay with the owner.
    case OnLoss::nothing:
        return;
    case OnLoss::putBackOnly:
        start([this, ids = owner_.takeFailedIds()]() -> Async<void> { co_await putBack(ids); });
        return;
    case OnLoss::stop:
        break;
    }
    // Every cause other than `server` is shown as a network stop.
    const auto reason =
        cause == UploadFailureCause::server ? UploadStopReason::server : UploadStopReason::network;
    // The stop is recorded before the task starts, so the put-back finds it set when it asks
    // whether to hold the queue.
    conditions.stopped = UploadStop{reason, detail, retrying};
    const auto [photo, video] = halvesToPause(owner_.reconnectionHalves());
    // The ids are taken as the closure is built, before the task runs. The pauses come before the
    // put-back, so that entries return to halves already at rest.
    start([this, photo, video, ids = owner_.takeFailedIds()]() -> Async<void> {
        if (photo) {
            co_await context_.photos->pause();
        }
        if (video) {
            co_await context_.videos->pause();
        }
        co_await putBack(ids);
    });
    owner_.changed();
}

void HubReconnection::failedWhileStopped(std::vector<std::string> ids) {
    start([this, ids = std::move(ids)]() -> Async<void> { co_await putBack(ids); });
}

void HubReconnection::back() {
    start([this]() -> Async<void> { co_await autoResume(); });
}

Async<void> HubReconnection::shutdown() {
    co_await work_.shutdown();
}

Async<void> HubReconnection::putBack(std::vector<std::string> ids) {
    const auto failure = (co_await attempt(putBackEntries(std::move(ids)))).error();
    if (failure) {
        owner_.reportError(failure, context_.words(UploadNote{.kind = UploadNoteKind::couldNotRequeue}));
    }
}

Async<void> HubReconnection::putBackEntries(std::vector<std::string> ids) {
    // Read once: what an earlier put-back changes does not move the later ones to another batch.
    for (const auto& id : returning(owner_.reconnectionSession(), ids)) {
        // Asked anew for each entry, as the conditions can change while an earlier one is awaited.
        const bool hold = context_.conditions->holdsQueue();
        try {
            if (HubItemFiles::isVideoId(id)) {
                co_await context_.videos->retry(id, hold);
            } else {
                // The photo half's `retry` takes no hold flag as the video half's does, so the
                // half is paused first, unless it already is.
                if (hold && !owner_.reconnectionHalves().photo.paused) {
                    co_await context_.photos->pause();
                }
                co_await context_.photos->retry(id);
            }
        } catch (...) {
            // One entry that cannot go back does not keep the others out; the put-back's own
            // cancellation ends it.
            if (isCancelled()) {
                throw;
            }
        }
    }
    owner_.changed();
}

Async<void> HubReconnection::autoResume() {
    const auto& conditions = *context_.conditions;
    // A pause by the user, or a stop that does not wait for the connection, is left alone when the
    // network returns.
    if (conditions.pausedByUser || !conditions.stoppedUntilReachable()) {
        co_return;
    }
    const auto failure = (co_await attempt(owner_.resumeAfterReconnect())).error();
    if (!failure) {
        co_return;
    }
    if (owner_.blockedWithReady()) {
        // A queue that cannot start for want of room rests as paused rather than waiting for a
        // network that is already back.
        co_await owner_.restPaused();
    } else {
        owner_.reportError(failure, context_.words(UploadNote{.kind = UploadNoteKind::couldNotResume}));
    }
}

} // namespace korvane
