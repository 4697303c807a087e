#include "KorvaneTransfer/photos/PhotoQueueRestore.h"

#include "KorvaneCore/json/ISO8601Date.h"

namespace korvane {

using enum UploadItemStatus;

void PhotoQueueRestore::settleProgress(std::vector<StoredUploadTask>& tasks) {
    for (auto& task : tasks) {
        if (task.status() == success) {
            task.setTransferredBytes(task.size());
            task.setProgress(100);
        } else {
            task.setTransferredBytes(0);
            task.setProgress(0);
        }
    }
}

int PhotoQueueRestore::restart(std::span<StoredUploadTask> tasks, const InBatch& inBatch, bool paused,
                               const UploadWording& words) {
    int restarted = 0;
    for (auto& task : tasks) {
        if (!inBatch(task)) {
            continue;
        }
        const auto status = task.status();
        if (status != queued && status != uploading && status != interrupted) {
            continue;
        }
        task.setStatus(paused ? interrupted : queued);
        task.setProgress(0);
        task.setTransferredBytes(0);
        task.setError(words(UploadNote{.kind = UploadNoteKind::restartsFile}));
        task.setFinishedAt(std::nullopt);
        ++restarted;
    }
    return restarted;
}

namespace {

// Whether this computer sent the file after the task was added, so by the task's own batch. An
// older delivery that the review left ready (the host had the bytes, the service did not confirm
// them) is the review's and the preflight's decision, not a delivery of this batch.
bool deliveredSinceAdded(const UploadLedgerEntry& entry, const StoredUploadTask& task) {
    if (entry.source != UploadLedgerSource::upload) {
        return false;
    }
    const auto at = parseISO8601Date(entry.at);
    const auto added = parseISO8601Date(task.addedAt());
    return at && added && *at >= *added;
}

bool isRestarted(UploadItemStatus status) {
    return status == queued || status == interrupted;
}

bool isSent(const StoredUploadTask& task) {
    return task.status() == success && task.ack();
}

} // namespace

bool PhotoQueueRestore::asksLedger(const StoredUploadTask& task) {
    // A batch killed within its first seconds of sending is stored as reviewed only: the state
    // file is saved at most two seconds after the start, the ledger one second after the first
    // delivery. Its tasks come back ready, and a start would send again what the ledger knows.
    return isRestarted(task.status()) || isSent(task) || task.status() == ready;
}

PhotoQueueRestore::Verdict PhotoQueueRestore::verdict(const StoredUploadTask& task,
                                                      const std::optional<UploadLedgerEntry>& entry) {
    if (isSent(task)) {
        return entry ? Verdict::keep : Verdict::recordAgain;
    }
    if (!entry) {
        return Verdict::keep;
    }
    if (isRestarted(task.status())) {
        return Verdict::delivered;
    }
    if (task.status() == ready && deliveredSinceAdded(*entry, task)) {
        return Verdict::deliveredBeforeItsStartWasSaved;
    }
    return Verdict::keep;
}

Async<PhotoQueueRestore::Reconciled> PhotoQueueRestore::reconcile(std::vector<std::string> ids, Find find,
                                                                  Lookup lookup,
                                                                  std::function<std::string()> now) {
    Reconciled out;
    for (const auto& id : ids) {
        auto* found = find(id);
        if (!found || !asksLedger(*found)) {
            continue;
        }
        const auto status = found->status();
        const UploadLedgerFile file{found->canonicalPath(), found->size(), found->mtimeMs()};
        const auto entry = co_await lookup(file);
        found = find(id);
        if (!found || found->status() != status) {
            continue;
        }
        switch (verdict(*found, entry)) {
        case Verdict::keep:
            break;
        case Verdict::recordAgain:
            out.lost.push_back(*found);
            break;
        case Verdict::delivered:
        case Verdict::deliveredBeforeItsStartWasSaved:
            found->setStatus(success);
            found->setProgress(100);
            found->setTransferredBytes(found->size());
            found->setError(std::nullopt);
            found->setFinishedAt(now());
            found->setAck(entry->ack);
            if (entry->imageId) {
                found->setImageId(entry->imageId);
            }
            // Only the restarted ones were counted as files to send again.
            if (isRestarted(status)) {
                ++out.delivered;
            }
            break;
        }
    }
    co_return out;
}

UploadPhase PhotoQueueRestore::phaseAfter(bool anyReady, int restarted, bool paused, bool hasBatch) {
    if (anyReady) {
        return UploadPhase::review;
    }
    if (restarted > 0) {
        return paused ? UploadPhase::paused : UploadPhase::connecting;
    }
    return hasBatch ? UploadPhase::completed : UploadPhase::idle;
}

} // namespace korvane
