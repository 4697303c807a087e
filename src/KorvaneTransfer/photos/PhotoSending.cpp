#include "KorvaneTransfer/photos/PhotoSending.h"

#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureClassifier.h"

#include <algorithm>
#include <utility>

namespace korvane {

using enum UploadItemStatus;

void PhotoSending::fillSlots() {
    if (owner_.isClosed()) {
        return;
    }
    if (parts_.run.holdWhilePaused()) {
        return;
    }
    startTransfers(owner_.view(), nullptr);
}

std::optional<std::string> PhotoSending::startTransfers(const PhotoQueueView& view,
                                                        const Task<void>* carrier) {
    const auto inBatch = [this](const StoredUploadTask& task) { return owner_.inBatch(task); };
    const auto find = [this](const std::string& id) -> const StoredUploadTask* { return task(id); };
    std::optional<std::string> carried;
    // The queued places as the view last saw them: a task started here is no longer queued, and
    // `next` reads each task's status, so it is passed over without the view made again.
    while (auto* next = parts_.transfers.next(parts_.tasks.items(), view.queued(), inBatch, find)) {
        next->setStatus(uploading);
        next->setProgress(0);
        next->setTransferredBytes(0);
        next->setError(std::nullopt);
        std::string id = next->id();
        owner_.publishSoon();
        owner_.scheduleSave();
        if (carrier && !carried) {
            parts_.transfers.started(id, *carrier);
            carried = std::move(id);
            continue;
        }
        // One photo after another in this task, as long as each leaves its slot to the next: a task
        // of its own for each waited behind every other job of the strand before its first step.
        parts_.transfers.started(id, owner_.carryTransfers(id));
    }
    return carried;
}

std::optional<std::string> PhotoSending::transferEnded(const std::string& id) {
    // The task that carried it goes on with the next photo, unless it was stopped.
    std::optional<Task<void>> carrier = parts_.transfers.take(id);
    if (isCancelled()) {
        carrier.reset();
    }
    // Told by the view: a look at every task per ended transfer made a batch quadratic. The
    // landing is the file's last progress.
    const auto& view = owner_.view();
    parts_.rate.record(view.transferredBytes());
    if (parts_.run.holdWhilePaused()) {
        return std::nullopt;
    }
    const bool more = view.count(queued) + view.count(uploading) > 0;
    if (!more) {
        owner_.finishBatch();
        return std::nullopt;
    }
    if (owner_.isClosed()) {
        return std::nullopt;
    }
    return startTransfers(view, carrier ? &*carrier : nullptr);
}

Async<void> PhotoSending::transfer(std::string id) {
    int reconnects = 0;
    for (;;) {
        const Sent sent = co_await sendOnce(id);
        if (sent.leaseLost) {
            co_return;
        }
        if (!sent.failure) {
            landed(id);
            co_return;
        }
        const Fault fault = faultOf(id, sent);
        if (!fault.stopped && PhotoConnection::isRetryable(sent.failure) && reconnects < 2) {
            co_await awaitReconnect(id, sent, fault.server, reconnects);
            ++reconnects;
            continue;
        }
        markEnded(id, sent.failure, fault);
        co_return;
    }
}

Async<PhotoSending::Sent> PhotoSending::sendOnce(const std::string& id) {
    Sent sent;
    try {
        co_await parts_.connection.ensureConnected();
        // A lease taken over after a stall is another process's now: send nothing more.
        if (parts_.lease.isLost()) {
            if (auto* found = task(id)) {
                found->setStatus(queued);
                found->setProgress(0);
                found->setTransferredBytes(0);
            }
            owner_.leaseLost();
            sent.leaseLost = true;
            co_return sent;
        }
        sent.used = parts_.connection.transport();
        auto* found = task(id);
        if (!sent.used || !found) {
            throw UploadFailure("SFTP transport is unavailable", UploadFailureCause::other);
        }
        const int attempt = parts_.transfers.beginAttempt(id);
        const auto size = std::int64_t(found->size());
        const std::string local = found->path();
        const std::string remote = PhotoTransferSlots::remotePathOf(*found);
        sent.fromUpload = true;
        // The transport tells of progress and of the hand-over on its own threads; each is taken
        // up on the strand.
        const auto onStrand = owner_.strandPoster();
        co_await sent.used->upload(
            local, remote,
            [onStrand, id, attempt, size, this](std::int64_t done, std::int64_t) {
                // The file's end is told by its landing, which follows at once: a job of its own
                // for it was one more per photo on the strand.
                if (done < size) {
                    onStrand([=, this] { progressTick(id, attempt, done, size); });
                }
            },
            // Only the host's answers are awaited now: the next photo may take the channel.
            [onStrand, id, attempt, this] { onStrand([=, this] { handedOver(id, attempt); }); });
    } catch (...) {
        // Kept, cancellation too, and handled once the step is cleaned up.
        sent.failure = std::current_exception();
    }
    co_return sent;
}

void PhotoSending::landed(const std::string& id) {
    if (auto* found = task(id)) {
        found->setStatus(success);
        found->setProgress(100);
        found->setTransferredBytes(found->size());
        found->setFinishedAt(owner_.now());
        found->setError(std::nullopt);
    }
    parts_.transfers.forgetAttempts(id);
    parts_.acks.recordTransfer(id);
    owner_.publishSoon();
    owner_.scheduleSave();
}

PhotoSending::Fault PhotoSending::faultOf(const std::string& id, const Sent& sent) {
    Fault fault;
    const auto* found = task(id);
    fault.stopped = isCancelled() || (found && found->status() == cancelled);
    // A host that took a file and said nothing did not drop the connection, and neither did the
    // files on its other channels when the connection was let go of for it.
    const bool server = classifyFailure(sent.failure) == UploadFailureCause::server;
    fault.sibling = !server && sent.fromUpload && sent.used && faulted_.lock() == sent.used &&
                    PhotoConnection::isRetryable(sent.failure);
    if (server && sent.fromUpload) {
        faulted_ = sent.used;
        faultedWords_ = failureText(sent.failure);
    }
    if (fault.sibling) {
        fault.serverWords = faultedWords_;
    }
    fault.server = server || fault.sibling;
    return fault;
}

Async<void> PhotoSending::awaitReconnect(const std::string& id, const Sent& sent, bool server,
                                         int reconnects) {
    if (auto* found = task(id)) {
        // The file waits for the host to answer on a new connection.
        found->setError(parts_.failureCauses.record(
            id,
            parts_.words(UploadNote{.kind = server ? UploadNoteKind::waitingForServer
                                                   : UploadNoteKind::connectionDropped}),
            server ? UploadFailureCause::server : UploadFailureCause::network));
    }
    if (sent.fromUpload && !PhotoConnection::brokeOneChannel(sent.failure)) {
        co_await parts_.connection.drop(sent.used);
    }
    owner_.publishSnapshot();
    co_await parts_.sleep(reconnects == 0 ? Clock::Duration(std::chrono::milliseconds(250))
                                          : Clock::Duration(std::chrono::seconds(1)));
}

void PhotoSending::markEnded(const std::string& id, const std::exception_ptr& failure, const Fault& fault) {
    if (auto* found = task(id)) {
        if (fault.stopped) {
            if (found->status() == cancelled) {
                found->setError(parts_.words(UploadNote{.kind = UploadNoteKind::cancelled}));
            } else {
                found->setStatus(interrupted);
                found->setError(parts_.failureCauses.record(
                    id, parts_.words(UploadNote{.kind = UploadNoteKind::uploadInterrupted}),
                    UploadFailureCause::closed));
            }
        } else {
            found->setStatus(failed);
            // A sibling's own words tell only that its channel was closed, which read back alone
            // would not be the server's fault.
            found->setError(
                fault.sibling ? parts_.failureCauses.record(id, fault.serverWords, UploadFailureCause::server)
                              : parts_.failureCauses.record(id, failureText(failure), failure));
        }
        found->setProgress(0);
        found->setTransferredBytes(0);
        found->setFinishedAt(owner_.now());
    }
    parts_.transfers.forgetAttempts(id);
    owner_.publishSnapshot();
    owner_.scheduleSave();
}

std::string PhotoSending::failureText(const std::exception_ptr& failure) const {
    return uploadErrorMessage(failure, parts_.words(UploadNote{.kind = UploadNoteKind::uploadFailed}));
}

void PhotoSending::handedOver(const std::string& id, int attempt) {
    if (!parts_.transfers.isCurrentAttempt(id, attempt) || owner_.isClosed()) {
        return;
    }
    parts_.transfers.handedOver(id);
    fillSlots();
}

void PhotoSending::progressTick(const std::string& id, int attempt, std::int64_t sent, std::int64_t size) {
    if (!parts_.transfers.isCurrentAttempt(id, attempt)) {
        return;
    }
    auto* found = task(id);
    if (found && found->status() == uploading) {
        std::int64_t done = sent;
        if (done < 0) {
            done = size > 0 ? 0 : size;
        }
        if (done >= size) {
            done = size;
        }
        found->setTransferredBytes(double(done));
        const int percent = size > 0 ? int(std::min<std::int64_t>(done * 100 / size, 99)) : 99;
        found->setProgress(percent);
    }
    const std::int64_t batchBytes = owner_.view().transferredBytes();
    parts_.rate.record(batchBytes);
    owner_.publishSoon();
}

} // namespace korvane
