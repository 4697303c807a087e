/*
 * Carries out commands on queued photos by changing tasks in the shared queue and then reporting
 * through the owner. A command finds its tasks, refuses with an UploadFailure if it can't go on,
 * and lets PhotoItemCommands rewrite or remove them. It then calls owner_.changed() before taking
 * the snapshot, so listeners and caller hear of the same state. The retries may instead hand over
 * to the run, and the removals also settle whether a batch is still current.
 */
#include "KorvaneTransfer/photos/PhotoItemActions.h"

#include "Concurrency/Task.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoItemCommands.h"

#include <algorithm>
#include <utility>

namespace korvane {

using enum UploadItemStatus;

UploadQueueState PhotoItemActions::cancel(const std::string& id) {
    StoredUploadTask* found = PhotoItemCommands::find(parts_.tasks, id, owner_.accountId());
    if (!found) {
        throw UploadFailure(parts_.words(UploadNote{.kind = UploadNoteKind::itemNotFound}),
                            UploadFailureCause::other);
    }
    parts_.transfers.cancel(id);
    PhotoItemCommands::cancel(*found, owner_.now(), parts_.words);
    owner_.changed();
    return owner_.snapshot();
}

// The id is taken by value so that the coroutine's frame owns it, however late the body runs.
Async<UploadQueueState> PhotoItemActions::retry(std::string id) {
    const auto find = [&] { return PhotoItemCommands::find(parts_.tasks, id, owner_.accountId()); };
    auto* found = find();
    if (!found) {
        throw UploadFailure(parts_.words(UploadNote{.kind = UploadNoteKind::itemNotFound}),
                            UploadFailureCause::other);
    }
    // Not an error: the caller gets the present state and nothing is announced. A cancelled task
    // passes this test and can be sent again.
    if (PhotoItemCommands::retryLeaves(found->status())) {
        co_return owner_.snapshot();
    }
    // A task of another batch makes that batch current, which is refused while the account has a
    // ready, queued or uploading task. With one photo queued in batch B, retrying a failed one of
    // batch A throws; once B's photo is sent, A becomes current. Failed or interrupted tasks don't
    // block the switch.
    if (const auto batchId = owner_.batchId(); !batchId || found->batchId() != *batchId) {
        const auto batch = owner_.accountTasks();
        if (std::any_of(batch.begin(), batch.end(), [](const StoredUploadTask& task) {
                return task.status() == ready || task.status() == queued || task.status() == uploading;
            })) {
            throw UploadFailure(parts_.words(UploadNote{.kind = UploadNoteKind::finishCurrentBatch}),
                                UploadFailureCause::other);
        }
        owner_.setBatchId(found->batchId());
    }
    // Comes before the requeue: if the file is gone this throws, and the task keeps its status and
    // error.
    PhotoItemCommands::refreshFile(*found, parts_.words);
    PhotoItemCommands::requeue(*found);
    owner_.changed();
    // While the run is paused the task just waits in line as queued.
    if (!parts_.run.paused()) {
        co_return co_await parts_.run.resume();
    }
    co_return owner_.snapshot();
}

Async<UploadQueueState> PhotoItemActions::retryFailed() {
    std::vector<std::string> ids;
    for (const auto& task : parts_.tasks) {
        if (owner_.inBatch(task) && PhotoItemCommands::isFailed(task.status())) {
            ids.push_back(task.id());
        }
    }
    bool anyQueued = false;
    for (const auto& id : ids) {
        auto* found = task(id);
        if (!found) {
            continue;
        }
        std::exception_ptr failure;
        try {
            PhotoItemCommands::refreshFile(*found, parts_.words);
        } catch (...) {
            // Kept, cancellation too, and handled below once the step is cleaned up.
            failure = std::current_exception();
        }
        if (failure) {
            // One unavailable file doesn't stop the others. Of three failed photos with one file
            // gone, two are queued and the third keeps its status with a new error and recorded
            // cause.
            found->setError(parts_.failureCauses.record(
                id,
                uploadErrorMessage(failure,
                                   parts_.words(UploadNote{.kind = UploadNoteKind::localFileUnavailable})),
                failure));
            continue;
        }
        PhotoItemCommands::requeue(*found);
        anyQueued = true;
    }
    // Announced even when nothing was queued, since the errors may have changed.
    owner_.changed();
    if (anyQueued && !parts_.run.paused()) {
        co_return co_await parts_.run.resume();
    }
    co_return owner_.snapshot();
}

UploadQueueState PhotoItemActions::remove(const std::string& id) {
    if (parts_.transfers.isRunning(id)) {
        throw UploadFailure(parts_.words(UploadNote{.kind = UploadNoteKind::cancelFirst}),
                            UploadFailureCause::other);
    }
    parts_.tasks.remove(id);
    return tidyUp();
}

UploadQueueState PhotoItemActions::tidyUp() {
    // The test is on the account's tasks, not on those of the current batch, so a task left from
    // another batch keeps the batch id and the phase as they are.
    if (owner_.accountTasks().empty()) {
        owner_.setBatchId(std::nullopt);
        parts_.run.setPhase(UploadPhase::idle);
    }
    owner_.entriesRemoved();
    owner_.changed();
    return owner_.snapshot();
}

Async<UploadRemoveCounts> PhotoItemActions::removeMany(std::vector<std::string> ids,
                                                       std::function<Async<void>()> beforeChunk) {
    // The removal below awaits its callback between chunks but not before the first, so that call
    // is made here. For 60 removable tasks, beforeChunk runs once here and twice in the callback.
    if (beforeChunk) {
        co_await beforeChunk();
    }
    const auto removal = co_await PhotoItemCommands::removeMany(
        parts_.tasks, std::move(ids), owner_.accountId(),
        [this](const std::string& id) { return parts_.transfers.isRunning(id); },
        [this, beforeChunk]() -> Async<void> {
            // Lets other work on the strand run between two chunks of a long removal.
            co_await switchTo(parts_.strand);
            if (beforeChunk) {
                co_await beforeChunk();
            }
        });
    // Nothing could be taken out, so the owner has nothing to hear.
    if (!removal.tried) {
        co_return removal.counts;
    }
    owner_.entriesRemoved();
    if (removal.counts.removed > 0) {
        // The same ending as in tidyUp, written out because this command answers counts instead of
        // a snapshot.
        if (owner_.accountTasks().empty()) {
            owner_.setBatchId(std::nullopt);
            parts_.run.setPhase(UploadPhase::idle);
        }
        owner_.changed();
    }
    co_return removal.counts;
}

Async<UploadQueueState> PhotoItemActions::recheckBatch() {
    const auto state = owner_.snapshot();
    const auto& counts = state.counts;
    // Interrupted photos count as still to send here, failed ones don't. With none left, the
    // snapshot already taken is the answer.
    if (counts.count(ready) + counts.count(queued) + counts.count(uploading) + counts.count(interrupted) >
        0) {
        co_return co_await parts_.adds.run({}, {});
    }
    co_return state;
}

// Reaches the account's failed photos in all its batches, where retryFailed keeps to the current
// one. The message is cleared before tidyUp so that the announced state no longer has it.
UploadQueueState PhotoItemActions::clearFailed() {
    if (const auto accountId = owner_.accountId()) {
        parts_.tasks.removeIf([&](const StoredUploadTask& task) {
            return task.accountId() == *accountId && PhotoItemCommands::isFailed(task.status());
        });
    }
    owner_.clearMessage();
    return tidyUp();
}

UploadQueueState PhotoItemActions::clearFinished() {
    if (const auto accountId = owner_.accountId()) {
        parts_.tasks.removeIf([&](const StoredUploadTask& task) {
            return task.accountId() == *accountId && PhotoItemCommands::isFinished(task.status());
        });
    }
    return tidyUp();
}

} // namespace korvane
