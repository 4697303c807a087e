/*
 * Holds the rules for what a command does to a task, with no state of its own. The functions that
 * set a status write to the task alone: they neither check its present status nor start, stop or
 * announce anything, so callers choose the tasks with the predicates first and report afterwards.
 * Removal works on the queue itself and may wait between chunks, which is why it deals in ids and
 * asks again what is running.
 */
#include "KorvaneTransfer/photos/PhotoItemCommands.h"

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

#include <algorithm>
#include <set>

namespace korvane {

using enum UploadItemStatus;

StoredUploadTask* PhotoItemCommands::find(PhotoTaskQueue& tasks, const std::string& id,
                                          const std::optional<std::string>& accountId) {
    // With no account nothing is found, and another account's id looks the same to the caller as
    // an unknown one.
    if (!accountId) {
        return nullptr;
    }
    StoredUploadTask* found = tasks.find(id);
    return found && found->accountId() == *accountId ? found : nullptr;
}

void PhotoItemCommands::refreshFile(StoredUploadTask& task, const UploadWording& words) {
    const auto status = POSIX::fileStatus(task.path(), true);
    if (!status.isRegularFile) {
        throw UploadFailure(words(UploadNote{.kind = UploadNoteKind::notAFile}), UploadFailureCause::missing);
    }
    // Read before the first setter, so a failure here or above leaves the task untouched. Path,
    // size and modification time are what the ledger matches a file by, so they are renewed
    // together.
    const auto canonical = POSIX::realPath(task.path());
    task.setCanonicalPath(canonical);
    task.setMtimeMs(status.modifiedMilliseconds);
    task.setSize(double(status.size));
}

void PhotoItemCommands::cancel(StoredUploadTask& task, const std::string& now, const UploadWording& words) {
    task.setStatus(cancelled);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setError(words(UploadNote{.kind = UploadNoteKind::cancelled}));
    task.setFinishedAt(now);
}

void PhotoItemCommands::requeue(StoredUploadTask& task) {
    task.setStatus(queued);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setError(std::nullopt);
    task.setFinishedAt(std::nullopt);
}

// Differs from requeue in leaving the error in place.
void PhotoItemCommands::resume(StoredUploadTask& task) {
    task.setStatus(queued);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setFinishedAt(std::nullopt);
}

bool PhotoItemCommands::isInterruptible(UploadItemStatus status) {
    return status == ready || status == queued || status == uploading;
}

// Leaves the finish time alone, unlike cancel.
void PhotoItemCommands::interrupt(StoredUploadTask& task, const std::string& message) {
    task.setStatus(interrupted);
    task.setProgress(0);
    task.setTransferredBytes(0);
    task.setError(message);
}

Async<PhotoItemCommands::Removal> PhotoItemCommands::removeMany(PhotoTaskQueue& tasks,
                                                                std::vector<std::string> ids,
                                                                std::optional<std::string> accountId,
                                                                IsRunning isRunning,
                                                                std::function<Async<void>()> betweenChunks) {
    // An id named twice is counted once.
    const std::set<std::string> named(ids.begin(), ids.end());
    int active = 0;
    std::vector<std::string> removable;
    if (accountId) {
        for (const auto& task : tasks) {
            if (task.accountId() != *accountId || !named.contains(task.id())) {
                continue;
            }
            if (task.status() == uploading || isRunning(task.id())) {
                ++active;
            } else {
                // Ids are kept, not pointers, because the queue may change while a chunk is
                // awaited.
                removable.push_back(task.id());
            }
        }
    }
    if (removable.empty()) {
        co_return Removal{UploadRemoveCounts{0, active}, false};
    }
    for (std::size_t begin = 0; begin < removable.size(); begin += removalChunk) {
        if (begin > 0) {
            co_await betweenChunks();
        }
        const std::set<std::string> chunk(
            removable.begin() + std::ptrdiff_t(begin),
            removable.begin() + std::ptrdiff_t(std::min(removable.size(), begin + removalChunk)));
        // Asked again because a transfer may have begun during the wait; such a task stays in the
        // queue.
        tasks.removeIf(
            [&](const StoredUploadTask& task) { return chunk.contains(task.id()) && !isRunning(task.id()); });
    }
    int removed = 0;
    for (const auto& id : removable) {
        if (!tasks.contains(id)) {
            ++removed;
        }
    }
    // What is still queued after the chunks counts as active. With 2 active at first, 30 removable
    // and 1 of those started meanwhile, removed is 29 and active is 2 + 30 - 29 = 3.
    co_return Removal{UploadRemoveCounts{removed, active + int(removable.size()) - removed}, true};
}

bool PhotoItemCommands::retryLeaves(UploadItemStatus status) {
    return status == uploading || status == success || status == skipped;
}

bool PhotoItemCommands::isFailed(UploadItemStatus status) {
    return status == failed || status == interrupted;
}

// Shares no status with isFailed, and neither takes ready, queued or uploading, so the two clears
// leave photos still to be sent.
bool PhotoItemCommands::isFinished(UploadItemStatus status) {
    return status == success || status == cancelled || status == skipped;
}

} // namespace korvane
