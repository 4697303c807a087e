// Finishing a batch, the upload lease and the queue's life in upload-state.json.
#include "Base/FindError.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include <algorithm>
#include <malloc.h>

namespace korvane {

using enum UploadItemStatus;

// MARK: - Finishing a batch

void PhotoUploadManager::finishBatch() {
    const auto batch = accountTasks();
    if (batch.empty()) {
        phase_ = UploadPhase::idle;
        return;
    }
    for (const StoredUploadTask& task : batch) {
        const auto status = task.status();
        if (status == ready || status == queued || status == uploading)
            return;
    }
    if (phase_ == UploadPhase::completed || settling_)
        return;
    if (confirmations_.isBusy() || ledgerWriter_.isBusy()) {
        settling_ = true;
        detached([self = shared_from_this()]() -> Async<void> { co_await self->settle(); });
        return;
    }
    phase_ = UploadPhase::completed;
    paused_ = false;
    int attention = 0, succeeded = 0, unconfirmed = 0, confirmed = 0, skippedCount = 0;
    for (const StoredUploadTask& task : batch) {
        switch (task.status()) {
        case failed:
        case interrupted:
            ++attention;
            break;
        case success:
            ++succeeded;
            if (unconfirmedIds_.contains(task.id()))
                ++unconfirmed;
            if (task.ack() == UploadAcknowledgement::server)
                ++confirmed;
            break;
        case skipped:
            ++skippedCount;
            break;
        default:
            break;
        }
    }
    describeFinishedBatch();
    logger_->info("finished an upload batch", {{"event", "upload.batch.done"},
                                               {"upload", LogFields{{"batchId", currentBatchId_},
                                                                    {"itemCount", batch.size()},
                                                                    {"succeeded", succeeded},
                                                                    {"confirmed", confirmed},
                                                                    {"unconfirmed", unconfirmed},
                                                                    {"failed", attention},
                                                                    {"skipped", skippedCount}}}});
    detached([self = shared_from_this()]() -> Async<void> { co_await self->releaseResources(); });
    publishSnapshot();
    saves_.schedule();
}

Async<void> PhotoUploadManager::settle() {
    if (auto confirmation = confirmations_.confirmNow()) {
        try {
            co_await *confirmation;
        } catch (...) {
            // The confirmation logs its own failure; settling goes on regardless.
        }
    }
    if (auto write = ledgerWriter_.writeNow()) {
        try {
            co_await *write;
        } catch (...) {
            // The ledger write logs and keeps its own failure; settling goes on regardless.
        }
    }
    settling_ = false;
    if (!paused_)
        finishBatch();
}

void PhotoUploadManager::describeFinishedBatch() {
    int attention = 0, unconfirmed = 0, unrecorded = 0;
    for (const StoredUploadTask& task : accountTasks()) {
        const auto status = task.status();
        if (status == failed || status == interrupted)
            ++attention;
        if (status == success && unconfirmedIds_.contains(task.id()))
            ++unconfirmed;
        if (status == success && ledgerWriter_.unrecordedPaths().contains(task.canonicalPath()))
            ++unrecorded;
    }
    if (attention > 0) {
        message_ = "Upload finished with " + std::to_string(attention) + " file" +
                   (attention == 1 ? "" : "s") + " needing attention.";
    } else if (unconfirmed > 0) {
        message_ = "Korvane did not confirm " + std::to_string(unconfirmed) + " uploaded photo" +
                   (unconfirmed == 1 ? "" : "s") + "; " + (unconfirmed == 1 ? "it" : "they") +
                   " will be checked again next time.";
    } else if (unrecorded > 0) {
        message_ = "This computer could not record " + std::to_string(unrecorded) + " uploaded file" +
                   (unrecorded == 1 ? "" : "s") + "; Korvane keeps trying, and until then " +
                   (unrecorded == 1 ? "it" : "they") + " may be sent again.";
    } else {
        message_.reset();
    }
}

// MARK: - The upload lease and the connection's resources

Async<void> PhotoUploadManager::requireAccountToStart(std::string endpoint) {
    if (!currentAccountId_)
        throw UploadFailure("Sign in before starting an upload");
    co_await lease_.hold(UploadStateStore::uploadScope(*currentAccountId_, endpoint));
}

Async<void> PhotoUploadManager::releaseResources() {
    co_await connection_.release();
    lease_.release();
}

void PhotoUploadManager::validateLocalFile(const std::string& id) {
    auto* found = task(id);
    if (!found)
        throw UploadFailure("Upload item not found");
    const auto status = POSIX::fileStatus(found->path(), true);
    if (!status.isRegularFile)
        throw UploadFailure("The local path is no longer a file");
    const auto canonical = POSIX::realPath(found->path());
    found->raw.setValue("canonicalPath", OrderedJSON(canonical));
    found->setMtimeMs(status.modifiedMilliseconds);
    found->setSize(double(status.size));
}

// MARK: - Saving the queue

namespace {

// A queue whose saves leave enough freed memory behind to be worth returning to the system.
constexpr std::size_t largeQueue = 10'000;

bool lockHeld(const std::exception_ptr& failure) {
    return findError<ProperLockfile::LockedError>(failure) != nullptr;
}

} // namespace

Async<PhotoSaveScheduler::Outcome> PhotoUploadManager::saveQueue() {
    using Outcome = PhotoSaveScheduler::Outcome;
    std::exception_ptr failure;
    try {
        // The body runs on the strand, under the file's lock: it takes the queue as it is then
        // and copies it once, into the state to write. A copy taken before the lock and another
        // one for the merge held a large queue three times over.
        co_await store_.update([this](PortableUploadState& state) {
            // Every queued id is known: what is not was added by another process meanwhile.
            std::vector<StoredUploadTask> kept;
            for (auto& stored : state.tasks)
                if (!tasks_.isKnown(stored.textView("id")))
                    kept.push_back(std::move(stored));
            // What was read goes before the queue is copied, so the two are not held at once.
            state.tasks = std::vector<StoredUploadTask>();
            state.tasks.reserve(tasks_.size() + kept.size());
            state.tasks = tasks_.tasks();
            std::move(kept.begin(), kept.end(), std::back_inserter(state.tasks));
            state.paused = paused_;
            state.knownHosts = connection_.knownHosts();
            state.currentBatchId = currentBatchId_;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The copies a save of a large queue made, and those the review or batch before it
        // made, are freed by now, but the allocator keeps their pages: a review of 100,000
        // photos left the process hundreds of megabytes above what it holds. Hand them back.
        if (tasks_.size() >= largeQueue)
            co_await WorkerPool::shared().run([] { ::malloc_trim(0); });
        co_return Outcome::saved;
    }
    logger_->warn(
        "could not save the upload queue",
        {{"event", "upload.persist_failed"}, {"err", uploadErrorMessage(failure, "persist failed")}});
    // A lock left by a process that died while saving is taken over once it is 30 s old. The
    // last change of a batch may fall before that, so a save the lock kept out is tried again.
    co_return lockHeld(failure) ? Outcome::keptOut : Outcome::failed;
}

void PhotoUploadManager::pruneHistory() {
    const double cutoff =
        std::chrono::duration<double, std::milli>(wallClock_().time_since_epoch()).count() - 2'592'000'000.0;
    tasks_.removeIf([&](const StoredUploadTask& task) {
        const auto status = task.status();
        if (status != success && status != cancelled && status != skipped)
            return false;
        const auto finished = task.finishedAt();
        const auto at = parseISO8601Date(finished ? *finished : task.addedAt());
        return at && std::chrono::duration<double, std::milli>(at->time_since_epoch()).count() < cutoff;
    });
}

} // namespace korvane
