// The user's commands on single photos and groups of photos.
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include <algorithm>

namespace korvane {

using enum UploadItemStatus;

namespace {

// Lets other work on the strand run between two chunks of a long removal.
auto yieldTo(Executor& executor) {
    return switchTo(executor);
}

} // namespace

Async<UploadQueueState> PhotoUploadManager::cancel(std::string id) {
    // Like the other public commands, this one just hands a body to isolated(). The bodies call
    // one another directly, as uploadAgain does with resumeBody, and don't go back through the
    // public commands.
    return isolated(&PhotoUploadManager::resetItem, id);
}

Async<UploadQueueState> PhotoUploadManager::retry(std::string id) {
    return isolated(&PhotoUploadManager::uploadAgain, id);
}

Async<UploadQueueState> PhotoUploadManager::retryFailed() {
    return isolated(&PhotoUploadManager::retryBody);
}

Async<UploadQueueState> PhotoUploadManager::remove(std::string id) {
    return isolated(&PhotoUploadManager::removeItem, id);
}

Async<UploadRemoveCounts> PhotoUploadManager::removeMany(std::vector<std::string> ids,
                                                         std::function<Async<void>()> beforeChunk) {
    return isolated(&PhotoUploadManager::cancelItems, std::move(ids), std::move(beforeChunk));
}

Async<UploadRemoveCounts> PhotoUploadManager::removeMany(std::vector<std::string> ids) {
    // The empty function means there is nothing to await before a chunk; cancelItems tests it
    // before each call.
    return removeMany(std::move(ids), {});
}

Async<bool> PhotoUploadManager::refusesStart() {
    // The captured shared pointer keeps the manager alive until the lambda has read the flag.
    return isolated([self = shared_from_this()]() -> Async<bool> { co_return self->reviewBlocked_; });
}

Async<UploadQueueState> PhotoUploadManager::recheckBatch() {
    return isolated(&PhotoUploadManager::recheck);
}

Async<UploadQueueState> PhotoUploadManager::clearFailed() {
    return isolated(&PhotoUploadManager::clearList);
}

Async<UploadQueueState> PhotoUploadManager::clearFinished() {
    return isolated(&PhotoUploadManager::clearFinishedBody);
}

// Marks one task of the current account as cancelled and leaves it in the queue, where uploadAgain
// can pick it up later. Without a current account no task matches, and the command throws as it
// does for an unknown id.
UploadQueueState PhotoUploadManager::resetItem(const std::string& id) {
    StoredUploadTask* found = nullptr;
    if (currentAccountId_)
        for (auto& task : tasks_)
            if (task.id() == id && task.accountId() == *currentAccountId_) {
                found = &task;
                break;
            }
    if (!found)
        throw UploadFailure("Upload item not found");
    // Does nothing when no transfer runs for the id. When one does, it is only asked to stop and
    // may still be listed as running after this method returns.
    transfers_.cancel(id);
    found->setStatus(cancelled);
    found->setProgress(0);
    found->setTransferredBytes(0);
    found->setError("Cancelled");
    found->setFinishedAt(now());
    publishSnapshot();
    saves_.schedule();
    return snapshot();
}

// Puts one task back in the queue and, unless uploads are paused, goes on into resumeBody. The
// lookup is a lambda because it is needed twice: before the checks and again after the file has
// been validated.
Async<UploadQueueState> PhotoUploadManager::uploadAgain(std::string id) {
    auto find = [&]() -> StoredUploadTask* {
        if (currentAccountId_)
            for (auto& task : tasks_)
                if (task.id() == id && task.accountId() == *currentAccountId_)
                    return &task;
        return nullptr;
    };
    auto* found = find();
    if (!found)
        throw UploadFailure("Upload item not found");
    const auto status = found->status();
    // Nothing to retry in these states: the caller gets the present state back, not an error.
    if (status == uploading || status == success || status == skipped)
        co_return snapshot();
    // A task of another batch can come back only when accountTasks() holds nothing ready, queued
    // or uploading, since its batch then becomes the current one. With one failed and one queued
    // photo there, retrying an older photo throws; once the queued one has finished, it is
    // accepted.
    if (!currentBatchId_ || found->batchId() != *currentBatchId_) {
        const auto batch = accountTasks();
        if (std::any_of(batch.begin(), batch.end(), [](const StoredUploadTask& task) {
                return task.status() == ready || task.status() == queued || task.status() == uploading;
            }))
            throw UploadFailure("Finish the current batch before retrying an older upload");
        currentBatchId_ = found->batchId();
    }
    // Checked before the fields below are reset, so a task whose file is refused with an exception
    // keeps its old status and error.
    validateLocalFile(id);
    found = find();
    found->setStatus(queued);
    found->setProgress(0);
    found->setTransferredBytes(0);
    found->setError(std::nullopt);
    found->setFinishedAt(std::nullopt);
    publishSnapshot();
    saves_.schedule();
    // While paused the task just waits as queued.
    if (!paused_)
        co_return co_await resumeBody();
    co_return snapshot();
}

Async<UploadQueueState> PhotoUploadManager::retryBody() {
    // The ids are collected first and each task is looked up again by id later, so no pointer or
    // iterator into the queue is held across the validation.
    std::vector<std::string> ids;
    for (const auto& task : tasks_)
        if (isBatchTask(task) && (task.status() == failed || task.status() == interrupted))
            ids.push_back(task.id());
    bool anyQueued = false;
    for (const auto& id : ids) {
        std::exception_ptr failure;
        // One bad file must not stop the rest, unlike in uploadAgain, where the exception reaches
        // the caller. If three photos failed and the file of one is refused, two become queued and
        // the third keeps its failed status with a new error text.
        try {
            validateLocalFile(id);
        } catch (...) {
            failure = std::current_exception();
        }
        auto* found = task(id);
        if (!found)
            continue;
        if (failure) {
            found->setError(failureCauses_.record(
                id, uploadErrorMessage(failure, "The local file is unavailable"), failure));
            continue;
        }
        found->setStatus(queued);
        found->setProgress(0);
        found->setTransferredBytes(0);
        found->setError(std::nullopt);
        found->setFinishedAt(std::nullopt);
        anyQueued = true;
    }
    publishSnapshot();
    saves_.schedule();
    // When every file was refused there is nothing to send, so the batch isn't resumed.
    if (anyQueued && !paused_)
        co_return co_await resumeBody();
    co_return snapshot();
}

// A running transfer must be cancelled and have ended before its task can go. An id that isn't
// queued is no error: nothing is removed and the state is published all the same.
UploadQueueState PhotoUploadManager::removeItem(const std::string& id) {
    if (transfers_.isRunning(id))
        throw UploadFailure("Cancel the upload first");
    tasks_.remove(id);
    return tidyUp();
}

// The shared last step of removeItem, clearList and clearFinishedBody. It has to run after the
// removal, because it judges by what is left: with no task remaining for the account, the batch is
// forgotten and the phase returns to idle.
UploadQueueState PhotoUploadManager::tidyUp() {
    if (accountTasks().empty()) {
        currentBatchId_.reset();
        phase_ = UploadPhase::idle;
    }
    if (currentAccountId_)
        pruneUnconfirmed(*currentAccountId_);
    publishSnapshot();
    saves_.schedule();
    return snapshot();
}

// Removes the named tasks of the current account in chunks and reports how many went and how many
// stayed. Other work may run at each co_await, so what was found before one is checked again after
// it.
Async<UploadRemoveCounts> PhotoUploadManager::cancelItems(std::vector<std::string> ids,
                                                          std::function<Async<void>()> beforeChunk) {
    if (beforeChunk)
        co_await beforeChunk();
    // As a set, an id named twice counts once. Ids that aren't queued for this account appear in
    // neither count.
    const std::set<std::string> named(ids.begin(), ids.end());
    int active = 0;
    std::vector<std::string> removable;
    if (currentAccountId_) {
        for (const auto& task : tasks_) {
            if (task.accountId() != *currentAccountId_ || !named.contains(task.id()))
                continue;
            // Both tests are needed: resetItem sets a task to cancelled at once, while its
            // transfer may still be winding down in the slots.
            if (task.status() == uploading || transfers_.isRunning(task.id()))
                ++active;
            else
                removable.push_back(task.id());
        }
    }
    if (removable.empty())
        co_return UploadRemoveCounts{0, active};
    // 60 removable tasks go as 25, 25 and 10, with a pause before the second and the third chunk.
    for (std::size_t begin = 0; begin < removable.size(); begin += 25) {
        if (begin > 0) {
            co_await yieldTo(executor());
            if (beforeChunk)
                co_await beforeChunk();
        }
        const std::set<std::string> chunk(removable.begin() + std::ptrdiff_t(begin),
                                          removable.begin() +
                                              std::ptrdiff_t(std::min(removable.size(), begin + 25)));
        // A transfer may have started during the pause, so running ones are left out again here.
        tasks_.removeIf([&](const StoredUploadTask& task) {
            return chunk.contains(task.id()) && !transfers_.isRunning(task.id());
        });
    }
    // Counted by what is gone from the queue, not by what removeIf reported, so a task that
    // something else removed during a pause counts too.
    int removed = 0;
    for (const auto& id : removable)
        if (!tasks_.contains(id))
            ++removed;
    if (currentAccountId_)
        pruneUnconfirmed(*currentAccountId_);
    if (removed > 0) {
        if (accountTasks().empty()) {
            currentBatchId_.reset();
            phase_ = UploadPhase::idle;
        }
        publishSnapshot();
        saves_.schedule();
    }
    // Tasks that were removable but stayed are added to the active ones. With 2 active, 30
    // removable and one of those started during the pause, 29 are removed and the second number is
    // 2 + 30 - 29 = 3.
    co_return UploadRemoveCounts{removed, active + int(removable.size()) - removed};
}

Async<UploadQueueState> PhotoUploadManager::recheck() {
    const auto state = snapshot();
    const auto& counts = state.counts;
    // With nothing ready, queued, uploading or interrupted, the snapshot just taken is the answer.
    // Otherwise enqueue runs with empty arguments, adding no photo of its own.
    if (counts.count(ready) + counts.count(queued) + counts.count(uploading) + counts.count(interrupted) > 0)
        co_return co_await enqueue({}, {});
    co_return state;
}

// Drops the failed and interrupted tasks, the same two states retryBody would queue again. The
// message is cleared even when no task matched.
UploadQueueState PhotoUploadManager::clearList() {
    if (currentAccountId_)
        tasks_.removeIf([&](const StoredUploadTask& task) {
            return task.accountId() == *currentAccountId_ &&
                   (task.status() == failed || task.status() == interrupted);
        });
    message_.reset();
    return tidyUp();
}

UploadQueueState PhotoUploadManager::clearFinishedBody() {
    if (currentAccountId_)
        tasks_.removeIf([&](const StoredUploadTask& task) {
            const auto status = task.status();
            // Failed and interrupted tasks stay, so that they can still be retried or cleared by
            // clearList.
            return task.accountId() == *currentAccountId_ &&
                   (status == success || status == cancelled || status == skipped);
        });
    return tidyUp();
}

} // namespace korvane
