// Running a batch: the transfer slots, retries and progress.
#include "Concurrency/ActorWakeUp.h"
#include "Concurrency/Attempt.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include <algorithm>

namespace korvane {

using enum UploadItemStatus;

// MARK: - Start, pause, resume

Async<UploadQueueState> PhotoUploadManager::start() {
    return isolated(&PhotoUploadManager::startBody);
}

Async<UploadQueueState> PhotoUploadManager::pause() {
    return isolated(&PhotoUploadManager::pauseBody);
}

Async<UploadQueueState> PhotoUploadManager::resume() {
    return isolated(&PhotoUploadManager::resumeBody);
}

// Moves the batch from review to sending. Connecting comes before the first slot is filled, and a
// failed connection leaves the tasks queued, so a later resume can pick them up.
Async<UploadQueueState> PhotoUploadManager::startBody() {
    if (reviewBlocked_)
        throw UploadFailure(message_.value_or("Resolve the preflight issue first"));
    int sending = 0;
    for (auto& task : tasks_) {
        if (!isBatchTask(task))
            continue;
        if (task.status() == ready)
            task.setStatus(queued);
        // Tasks already uploading count too, so starting again during a transfer does not make the
        // batch look finished.
        if (task.status() == queued || task.status() == uploading)
            ++sending;
    }
    if (sending == 0) {
        finishBatch();
        co_return snapshot();
    }
    // Has to be cleared before fillSlots, which starts nothing while paused_ is set.
    paused_ = false;
    phase_ = UploadPhase::connecting;
    message_.reset();
    publishSnapshot();
    saves_.schedule();
    logger_->info("starting an upload batch", {{"event", "upload.batch.start"},
                                               {"upload", LogFields{{"batchId", currentBatchId_},
                                                                    {"itemCount", sending},
                                                                    {"concurrency", transfers_.limit()}}}});
    std::exception_ptr failure = (co_await attempt(connection_.ensureConnected())).error();
    if (!failure) {
        phase_ = UploadPhase::running;
        publishSnapshot();
        saves_.schedule();
        fillSlots();
        co_return snapshot();
    }
    // The batch goes to paused rather than back to review, and the caller still gets the original
    // exception once the state is published.
    paused_ = true;
    phase_ = UploadPhase::paused;
    message_ = uploadErrorMessage(failure, "Unable to connect to the SFTP server");
    publishSnapshot();
    saves_.schedule();
    logger_->error("could not start the upload batch", {{"event", "upload.batch.start_failed"},
                                                        {"upload", LogFields{{"batchId", currentBatchId_}}},
                                                        {"err", *message_}});
    std::rethrow_exception(failure);
}

UploadQueueState PhotoUploadManager::pauseBody() {
    paused_ = true;
    // Running transfers are not cancelled; pausing just keeps new ones from starting. With
    // transfers under way the phase is pausing, and transferEnded turns it into paused when the
    // last one ends.
    phase_ = transfers_.isEmpty() ? UploadPhase::paused : UploadPhase::pausing;
    publishSnapshot();
    saves_.schedule();
    return snapshot();
}

Async<UploadQueueState> PhotoUploadManager::resumeBody() {
    bool anyQueued = false;
    for (auto& task : tasks_) {
        if (!isBatchTask(task))
            continue;
        // An interrupted file is sent again from the start, so its progress and byte count go back
        // to zero.
        if (task.status() == interrupted) {
            task.setStatus(queued);
            task.setProgress(0);
            task.setTransferredBytes(0);
            task.setFinishedAt(std::nullopt);
        }
        anyQueued = anyQueued || task.status() == queued;
    }
    if (anyQueued)
        co_return co_await startBody();
    paused_ = false;
    finishBatch();
    co_return snapshot();
}

Async<void> PhotoUploadManager::interruptBatch(std::string message) {
    // Set before the cancellations so that a transfer ending because of them does not lead
    // transferEnded to fill the slot with another file.
    paused_ = true;
    bool any = false;
    for (auto& task : tasks_) {
        if (!isBatchTask(task))
            continue;
        any = true;
        const auto status = task.status();
        if (status != ready && status != queued && status != uploading)
            continue;
        transfers_.cancel(task.id());
        task.setStatus(interrupted);
        task.setProgress(0);
        task.setTransferredBytes(0);
        task.setError(message);
    }
    // `any` means the batch has tasks in whatever status, not that something was interrupted. A
    // batch with only finished files therefore also ends up paused, and idle is for one with no
    // tasks.
    phase_ = any ? UploadPhase::paused : UploadPhase::idle;
    co_await releaseResources();
    if (auto write = ledgerWriter_.writeNow())
        co_await *write;
    publishSnapshot();
    saves_.schedule();
}

Async<void> PhotoUploadManager::stopTransfers() {
    // The delayed save is dropped first, then the ledger is written, then the queue is saved at
    // once. Both writes are awaited, so this completes after they do. Running transfers are not
    // cancelled here.
    saves_.cancelScheduled();
    if (auto write = ledgerWriter_.writeNow())
        co_await *write;
    if (auto save = saves_.saveNow())
        co_await save;
}

// MARK: - The scheduler and one transfer

void PhotoUploadManager::fillSlots() {
    if (closed_)
        return;
    if (paused_) {
        if (transfers_.isEmpty()) {
            phase_ = UploadPhase::paused;
            publishSnapshot();
            saves_.schedule();
        }
        return;
    }
    const auto inBatch = [this](const StoredUploadTask& task) { return isBatchTask(task); };
    const auto find = [this](const std::string& id) -> const StoredUploadTask* { return task(id); };
    // Marking the task uploading inside the loop matters: the next pass looks at the same list and
    // must not pick this task again.
    while (auto* next = transfers_.next(tasks_.items(), inBatch, find)) {
        next->setStatus(uploading);
        next->setProgress(0);
        next->setTransferredBytes(0);
        next->setError(std::nullopt);
        // The id is copied since the detached coroutine outlives `next`. It also holds the manager
        // through shared_from_this(), so transferEnded still has an object to work on.
        const std::string id = next->id();
        publishSnapshot();
        saves_.schedule();
        transfers_.started(id, detached([self = shared_from_this(), id]() -> Async<void> {
                               co_await self->transfer(id);
                               self->transferEnded(id);
                           }));
    }
}

void PhotoUploadManager::transferEnded(const std::string& id) {
    // The slot must be given back first, because the test for emptiness below and fillSlots both
    // depend on it.
    transfers_.ended(id);
    if (paused_ && transfers_.isEmpty()) {
        phase_ = UploadPhase::paused;
        publishSnapshot();
        saves_.schedule();
        return;
    }
    if (paused_)
        return;
    // Looked up in place: a copy of the batch per ended transfer made a batch quadratic.
    const bool more = std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        const auto status = task.status();
        return (status == queued || status == uploading) && isBatchTask(task);
    });
    // When the tasks left are all uploading already, fillSlots finds nothing to start, and the
    // batch finishes with the last transfer to end.
    if (more)
        fillSlots();
    else
        finishBatch();
}

void PhotoUploadManager::leaseLost() {
    const std::string scope = lease_.scope().value_or("");
    const UploadStateError busy("Another upload process holds the " + scope + " lease", store_.path());
    logger_->error("could not start the upload batch", {{"event", "upload.batch.start_failed"},
                                                        {"upload", LogFields{{"batchId", currentBatchId_}}},
                                                        {"err", busy.message()}});
    paused_ = true;
    message_ = busy.message();
    // Stop writing at once: the other process now sends for this account.
    for (const auto& [id, running] : transfers_.running())
        if (!running.isCurrent())
            running.cancel();
    // The calling transfer still holds its slot, so the phase is pausing. As paused_ is set,
    // transferEnded makes it paused once the slots are empty.
    phase_ = UploadPhase::pausing;
    // Forget the lease without touching its directory, which now belongs to the other holder.
    lease_.forget();
    detached([self = shared_from_this()]() -> Async<void> { co_await self->releaseResources(); });
    publishSnapshot();
    saves_.schedule();
}

Async<void> PhotoUploadManager::transfer(std::string id) {
    // Counts the retries of this file. Two are allowed, so a file gets at most three tries: at
    // once, after 250 ms, and after one more second.
    int reconnects = 0;
    for (;;) {
        std::exception_ptr failure;
        // Tells a failed upload from a failed connect. Only the former has a transport of its own
        // to drop before the retry.
        bool fromUpload = false;
        std::shared_ptr<UploadTransport> used;
        try {
            co_await connection_.ensureConnected();
            // A lease taken over after a stall is another process's now: send nothing more.
            if (lease_.isLost()) {
                if (auto* found = task(id)) {
                    found->setStatus(queued);
                    found->setProgress(0);
                    found->setTransferredBytes(0);
                }
                leaseLost();
                co_return;
            }
            used = connection_.transport();
            auto* found = task(id);
            if (!used || !found)
                throw UploadFailure("SFTP transport is unavailable");
            // Numbers this try, so that progressTick can ignore a late report from an earlier one.
            const int attempt = transfers_.beginAttempt(id);
            // Size and paths are copied before the wait, because the task may be changed or
            // removed from the queue while the upload runs. That is also why it is looked up by id
            // again afterwards.
            const auto size = std::int64_t(found->size());
            const std::string local = found->path();
            const std::string remote = PhotoTransferSlots::remotePathOf(*found);
            fromUpload = true;
            // The progress callback holds the manager weakly, so a transport that keeps the
            // callback does not keep the manager alive. It just passes the numbers on, and the
            // task is updated in the detached coroutine.
            auto weak = weak_from_this();
            co_await used->upload(local, remote, [weak, id, attempt, size](std::int64_t sent, std::int64_t) {
                auto self = weak.lock();
                if (!self)
                    return;
                self->detached([weak, id, attempt, sent, size]() -> Async<void> {
                    if (auto self = weak.lock())
                        self->progressTick(id, attempt, sent, size);
                    co_return;
                });
            });
        } catch (...) {
            // C++ does not allow co_await inside a catch block, so the exception is kept and the
            // reconnect and the wait happen below.
            failure = std::current_exception();
        }
        if (!failure) {
            if (auto* found = task(id)) {
                found->setStatus(success);
                found->setProgress(100);
                found->setTransferredBytes(found->size());
                found->setFinishedAt(now());
                found->setError(std::nullopt);
            }
            transfers_.forgetAttempts(id);
            recordTransferAck(id);
            publishSnapshot();
            saves_.schedule();
            co_return;
        }
        auto* found = task(id);
        const bool stopped = isCancelled() || (found && found->status() == cancelled);
        if (!stopped && PhotoConnection::isRetryable(failure) && reconnects < 2) {
            if (found)
                found->setError("Connection dropped; reconnecting\u2026");
            if (fromUpload)
                co_await connection_.drop(used);
            publishSnapshot();
            co_await dependencies_.sleep(reconnects == 0 ? Clock::Duration(std::chrono::milliseconds(250))
                                                         : Clock::Duration(std::chrono::seconds(1)));
            ++reconnects;
            continue;
        }
        found = task(id);
        if (found) {
            // A stop is not a failure. A task the user cancelled keeps that status, while another
            // stopped task becomes interrupted, which resumeBody queues again. It does not do so
            // for failed tasks.
            if (stopped) {
                if (found->status() == cancelled) {
                    found->setError("Cancelled");
                } else {
                    found->setStatus(interrupted);
                    found->setError("Upload interrupted");
                }
            } else {
                found->setStatus(failed);
                found->setError(
                    failureCauses_.record(id, uploadErrorMessage(failure, "Upload failed"), failure));
            }
            found->setProgress(0);
            found->setTransferredBytes(0);
            found->setFinishedAt(now());
        }
        transfers_.forgetAttempts(id);
        publishSnapshot();
        saves_.schedule();
        co_return;
    }
}

void PhotoUploadManager::progressTick(const std::string& id, int attempt, std::int64_t sent,
                                      std::int64_t size) {
    if (!transfers_.isCurrentAttempt(id, attempt))
        return;
    auto* found = task(id);
    if (found && found->status() == uploading) {
        // The reported count is brought into range: -1 of 1000 becomes 0, and 1200 of 1000 becomes
        // 1000.
        std::int64_t done = sent;
        if (done < 0)
            done = size > 0 ? 0 : size;
        if (done >= size)
            done = size;
        found->setTransferredBytes(double(done));
        // Progress stops at 99 until transfer() sees the upload return and sets 100: 500 of 2000
        // bytes gives 25, and 2000 of 2000 gives 99. An empty file shows 99 at once, which also
        // avoids dividing by zero.
        const int percent = size > 0 ? int(std::min<std::int64_t>(done * 100 / size, 99)) : 99;
        found->setProgress(percent);
    }
    // The rate is measured over the batch: full sizes of sent files plus the partial counts of
    // those uploading. The sum can drop when a retry starts a file over.
    std::int64_t batchBytes = 0;
    for (const auto& task : tasks_) {
        const auto status = task.status();
        if ((status != success && status != uploading) || !isBatchTask(task))
            continue;
        if (status == success)
            batchBytes += std::int64_t(task.size());
        else
            batchBytes += std::int64_t(task.transferredBytes());
    }
    rate_.record(batchBytes);
    // Transfers may report often, so one pending wake-up stands for the reports that arrive within
    // its 100 ms. The numbers are already on the tasks, and the snapshot taken then shows the
    // latest.
    if (progressEmitTask_)
        return;
    progressEmitTask_ = wakeAfter(base_, weak_from_this(), clock_, std::chrono::milliseconds(100),
                                  [](PhotoUploadManager& self) {
                                      // Cleared so that the next report can schedule a new
                                      // wake-up; left set, it would hold back later progress
                                      // snapshots.
                                      self.progressEmitTask_.reset();
                                      self.publishSnapshot();
                                  });
}

} // namespace korvane
