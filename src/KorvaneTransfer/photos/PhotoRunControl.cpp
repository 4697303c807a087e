/*
 * Moves a batch between connecting, running, pausing and paused, keeping the phase beside a
 * separate paused flag. Starting queues the ready tasks, connects through the owner and lets it
 * fill its slots; a failed connection leaves the batch paused. Pausing waits for files being sent,
 * and resuming goes through the start path again when tasks are queued.
 */
#include "KorvaneTransfer/photos/PhotoRunControl.h"

#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoItemCommands.h"

namespace korvane {

using enum UploadItemStatus;

bool PhotoRunControl::active() const {
    return phase_ == UploadPhase::connecting || phase_ == UploadPhase::running ||
           phase_ == UploadPhase::pausing;
}

int PhotoRunControl::queueForStart(PhotoTaskQueue& tasks,
                                   const std::function<bool(const StoredUploadTask&)>& inBatch) {
    int sending = 0;
    for (auto& task : tasks) {
        if (!inBatch(task)) {
            continue;
        }
        if (task.status() == ready) {
            task.setStatus(queued);
        }
        // Files already being sent count too: 2 ready, 1 queued, 1 uploading and 3 delivered give
        // 4.
        if (task.status() == queued || task.status() == uploading) {
            ++sending;
        }
    }
    return sending;
}

bool PhotoRunControl::queueInterrupted(PhotoTaskQueue& tasks,
                                       const std::function<bool(const StoredUploadTask&)>& inBatch) {
    bool anyQueued = false;
    for (auto& task : tasks) {
        if (!inBatch(task)) {
            continue;
        }
        if (task.status() == interrupted) {
            PhotoItemCommands::resume(task);
        }
        // Read after the resume above, so a task it queued counts as well as one queued all along.
        // The loop runs to the end because every interrupted task of the batch must be handled.
        anyQueued = anyQueued || task.status() == queued;
    }
    return anyQueued;
}

std::function<bool(const StoredUploadTask&)> PhotoRunControl::inBatch() const {
    // Holds a reference to the owner, so the function must not outlive it.
    return [&owner = owner_](const StoredUploadTask& task) { return owner.inBatch(task); };
}

Async<UploadQueueState> PhotoRunControl::start() {
    // Comes first, so a refused start leaves tasks and phase untouched.
    if (auto refusal = owner_.startRefusal()) {
        throw *refusal;
    }
    const int sending = queueForStart(tasks_, inBatch());
    if (sending == 0) {
        owner_.finishBatch();
        co_return owner_.snapshot();
    }
    paused_ = false;
    // Set before the await, so active() already answers true while the connection is being made.
    phase_ = UploadPhase::connecting;
    owner_.clearMessage();
    owner_.changed();
    logger_->info("starting an upload batch", {{"event", "upload.batch.start"},
                                               {"upload", LogFields{{"batchId", owner_.batchId()},
                                                                    {"itemCount", sending},
                                                                    {"concurrency", owner_.concurrency()}}}});
    std::exception_ptr failure = (co_await attempt(owner_.connect())).error();
    if (!failure) {
        phase_ = UploadPhase::running;
        owner_.changed();
        owner_.fillSlots();
        co_return owner_.snapshot();
    }
    // Paused, not finished: resume() can start again with whatever is still queued.
    paused_ = true;
    phase_ = UploadPhase::paused;
    const std::string message = owner_.startFailed(failure);
    owner_.changed();
    logger_->error("could not start the upload batch", {{"event", "upload.batch.start_failed"},
                                                        {"upload", LogFields{{"batchId", owner_.batchId()}}},
                                                        {"err", message}});
    // Rethrown last, once the phase, message and log tell of the failure.
    std::rethrow_exception(failure);
}

UploadQueueState PhotoRunControl::pause() {
    paused_ = true;
    phase_ = owner_.sending() ? UploadPhase::pausing : UploadPhase::paused;
    owner_.changed();
    return owner_.snapshot();
}

Async<UploadQueueState> PhotoRunControl::resume() {
    if (queueInterrupted(tasks_, inBatch())) {
        co_return co_await start();
    }
    paused_ = false;
    owner_.finishBatch();
    co_return owner_.snapshot();
}

// Answers true for as long as the batch is paused, even while files are still going out. With two
// in flight, the phase stays pausing after the first ends and becomes paused on a call made once
// the owner has none left.
bool PhotoRunControl::holdWhilePaused() {
    if (!paused_) {
        return false;
    }
    if (!owner_.sending()) {
        phase_ = UploadPhase::paused;
        owner_.changed();
    }
    return true;
}

} // namespace korvane
