/*
 * Runs the video queue: commands start, pause, cancel, retry and remove tasks, and a pump uploads
 * the queued ones one after another. `startNow` pins the signed-in account and starts the pump,
 * `runLoop` picks the next queued task, and `runOne` carries it through the slot, whose events
 * come back through `applyHookEvent`. They share the task list, `paused_`, `phase_` and the slot,
 * and other calls may change these during a `co_await`, so `runOne` finds its task again by id
 * after the transfer.
 */
#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/video/VideoQueue.h"
#include "KorvaneTransfer/video/VideoTaskCommands.h"
#include "KorvaneTransfer/video/VideoTransferEnd.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr std::string_view signInText = "Sign in to upload videos.";
constexpr std::string_view sessionChangedText =
    "Video upload stopped because the session or environment changed.";

} // namespace

Async<void> VideoQueue::startNow() {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    if (!account) {
        throw UploadFailure(std::string(signInText));
    }
    tasks_.setAccount(account->id);
    bool hasQueued = false;
    for (StoredVideoTask* task : tasks_.batch()) {
        if (task->status == UploadItemStatus::ready) {
            task->status = UploadItemStatus::queued;
        }
        // An upload still under way counts as work too, so a resume during it goes on to the
        // running phase instead of settling.
        hasQueued =
            hasQueued || isOneOf(task->status, {UploadItemStatus::queued, UploadItemStatus::uploading});
    }
    if (!hasQueued) {
        paused_ = false;
        settlePhase();
        changed();
        co_return;
    }
    paused_ = false;
    message_.reset();
    const std::optional<VideoAccount> pinned = co_await signedInAccount();
    if (!pinned) {
        changed();
        throw UploadFailure(std::string(signInText));
    }
    // `assertSession` holds every later answer against this pin, so a changed generation stops the
    // uploads even when the account id is the same.
    pin_ = pinned;
    phase_ = UploadPhase::running;
    changed();
    ensurePump();
}

void VideoQueue::pauseNow() {
    if (!hasWork()) {
        return;
    }
    paused_ = true;
    // The upload in the slot is not cut off here. The phase stays at pausing until the pump stops
    // before its next task and `pumpFinished` settles it.
    phase_ = slot_.isBusy() ? UploadPhase::pausing : UploadPhase::paused;
    changed();
}

// Pauses the queue and also cuts off the upload under way. Answers what the slot's abort said, and
// false when the slot is idle or finalizing; in the finalizing case the queue is paused all the
// same.
bool VideoQueue::pauseNow(const std::string& message) {
    if (!slot_.isBusy()) {
        return false;
    }
    if (!paused_ && hasWork()) {
        paused_ = true;
        phase_ = UploadPhase::pausing;
        changed();
    }
    // Once every byte is sent the upload is left to finish: cutting it off then would lose it.
    if (slot_.isFinalizing()) {
        return false;
    }
    // Set before the abort, because `runOne` reads this message when it applies the end to the
    // task.
    slot_.setInterruptMessage(message);
    return slot_.abort(VideoUploadSlot::AbortReason::interrupt);
}

void VideoQueue::cancelItem(const std::string& id) {
    StoredVideoTask* found = tasks_.findForAccount(id);
    if (!found) {
        return;
    }
    // The task in the slot is only aborted; `runOne` writes its final state once the transfer has
    // ended.
    if (slot_.holds(found->id)) {
        slot_.abort(VideoUploadSlot::AbortReason::cancel);
        return;
    }
    if (VideoTaskCommands::cancel(*found, nowText())) {
        changed();
    }
}

Async<void> VideoQueue::retryItem(const std::string& id, bool keepPaused) {
    StoredVideoTask* found = tasks_.findForAccount(id);
    if (!found || !VideoTaskCommands::canRetry(*found)) {
        co_return;
    }
    VideoTaskCommands::requeue(*found);
    // The task joins the current batch, because `startNow` looks for work only there. With no
    // current batch, the task's own becomes it.
    if (tasks_.batchId()) {
        found->batchId = *tasks_.batchId();
    } else {
        tasks_.setBatch(found->batchId);
    }
    // Pausing before the call below makes `startUnlessPaused` leave the task queued instead of
    // starting it.
    if (keepPaused && !paused_ && hasWork()) {
        paused_ = true;
        phase_ = slot_.isBusy() ? UploadPhase::pausing : UploadPhase::paused;
        changed();
    }
    co_await startUnlessPaused();
}

Async<void> VideoQueue::startUnlessPaused() {
    // Requeued tasks of a paused queue wait for resume.
    if (paused_) {
        if (!tasks_.batchIsEmpty() && !slot_.isBusy()) {
            phase_ = UploadPhase::paused;
        }
        changed();
        co_return;
    }
    co_await startNow();
}

Async<void> VideoQueue::retryAllFailed() {
    if (!VideoTaskCommands::requeueFailed(tasks_.batch())) {
        co_return;
    }
    co_await startUnlessPaused();
}

UploadRemoveCounts VideoQueue::removeItems(const std::vector<std::string>& ids) {
    const UploadRemoveCounts counts =
        tasks_.remove(ids, [this](const std::string& id) { return slot_.holds(id); });
    if (counts.removed > 0) {
        changed();
    }
    return counts;
}

void VideoQueue::removeWhere(const std::function<bool(const StoredVideoTask&)>& shouldGo) {
    if (tasks_.removeWhere(shouldGo)) {
        changed();
    }
}

void VideoQueue::ensurePump() {
    // A second pump would start another task while the slot is in use. The running one keeps the
    // queue alive through `self`.
    if (pumping_) {
        return;
    }
    pumping_ = detached([self = shared_from_this()]() -> Async<void> { co_await self->runLoop(); });
}

Async<void> VideoQueue::runLoop() {
    for (;;) {
        if (paused_ || disposed_) {
            break;
        }
        const std::optional<std::string> id = tasks_.nextQueued();
        if (!id) {
            break;
        }
        co_await runOne(*id);
    }
    pumpFinished();
}

void VideoQueue::pumpFinished() {
    // There is no await between the last look for a queued task and this reset, so work queued
    // later finds the handle empty and starts a new pump.
    pumping_ = {};
    if (paused_) {
        if (!tasks_.batchIsEmpty()) {
            phase_ = UploadPhase::paused;
        }
    } else {
        settlePhase();
    }
    changed();
}

Async<void> VideoQueue::runOne(std::string id) {
    StoredVideoTask* found = tasks_.find(id);
    if (!found) {
        co_return;
    }
    found->status = UploadItemStatus::uploading;
    found->stage = UploadItemStage::probing;
    found->progress = 0;
    found->transferredBytes = 0;
    found->error.reset();
    const std::string path = found->path;
    publishSnapshot();
    // Cleared before the start, so that the reason read at the end belongs to this upload.
    slot_.clearAbortReason();

    // These two hooks hold the queue weakly. Once it is gone, the session check fails as a changed
    // session and there is no pinned account.
    const std::weak_ptr<VideoQueue> weak = weak_from_this();
    VideoTransferHooks session{
        .assertSession = [weak]() -> Async<void> {
            auto self = weak.lock();
            if (!self) {
                throw UploadFailure(std::string(sessionChangedText), UploadFailureCause::switched);
            }
            co_await self->isolated(&VideoQueue::assertSession);
        },
        .pinnedAccount = [weak]() -> Async<std::optional<VideoAccount>> {
            auto self = weak.lock();
            if (!self) {
                co_return std::nullopt;
            }
            co_return co_await self->isolated(
                [self]() -> Async<std::optional<VideoAccount>> { co_return self->pin_; });
        },
    };
    Task<std::int64_t> work = slot_.start(
        id,
        [transfer = dependencies_.transfer, path](VideoTransferHooks hooks) -> Async<std::int64_t> {
            co_return co_await transfer(path, std::move(hooks));
        },
        [self = shared_from_this(), id](const VideoUploadSlot::Event& event) {
            self->applyHookEvent(id, event);
        },
        std::move(session));
    VideoTransferEnd end;
    // A failure comes back as a value, so the slot is drained and finished below whichever way the
    // transfer ends.
    auto videoIdResult = co_await attempt(work);
    end.error = videoIdResult.error();
    if (videoIdResult.ok())
        end.videoId = std::move(videoIdResult).value();
    co_await slot_.drain();
    assertIsolated();
    end.abortReason = slot_.abortReason();
    end.disposed = disposed_;

    // The task may have left the list meanwhile; then there is no row to update, but the slot must
    // still be finished.
    StoredVideoTask* ended = tasks_.find(id);
    if (ended) {
        end.apply(*ended, slot_.interruptMessage(), failureCauses_, nowText());
    }
    if (end.failedOnItsOwn()) {
        logger_->warn(
            "video upload failed",
            LogFields{{"event", "upload.video.failed"},
                      {"err", end.failureText()},
                      {"upload", OrderedJSON(OrderedJSON::Object{
                                     {"name", ended ? OrderedJSON(ended->name) : OrderedJSON(nullptr)}})}});
    }
    slot_.finish();
    recordRateSample();
    changed();
}

void VideoQueue::applyHookEvent(const std::string& id, const VideoUploadSlot::Event& event) {
    if (!slot_.holds(id)) {
        return;
    }
    StoredVideoTask* found = tasks_.find(id);
    if (!found) {
        return;
    }
    if (const double* fraction = std::get_if<double>(&event)) {
        found->transferredBytes = std::llround(*fraction * static_cast<double>(found->size));
        // Capped at 99, so that sent bytes alone never show as done: 0.996 of 1000 bytes gives 996
        // bytes, and 99 percent instead of the rounded 100.
        found->progress = static_cast<int>(std::min<long long>(99, std::llround(*fraction * 100)));
        recordRateSample();
    } else {
        found->stage = std::get<UploadItemStage>(event);
    }
    publishSnapshot();
}

Async<void> VideoQueue::assertSession() {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    // Checked after the await, so a queue disposed or pinned anew while the account was asked for
    // is judged by its present state.
    if (disposed_ || !pin_ || !account || account->generation != pin_->generation ||
        account->id != pin_->id) {
        throw UploadFailure(std::string(sessionChangedText), UploadFailureCause::switched);
    }
}

} // namespace korvane
