// Starting, pausing, stops of the whole queue and the network's loss and return.
#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "KorvaneTransfer/hub/UploadHub.h"

namespace korvane {

namespace {

// Runs a photo queue and a video queue as one: starting, pausing, resuming, and handling loss and
// return of the network. The outer operations activate the hub first; a start then goes through
// startBatch, guardedStart and afterStart to onBoth, which launches an operation for each half and
// gathers the failures. A CheckRefusal raised for the photo half travels back up to guardedStart,
// which rechecks and retries once. The flags in conditions_ tie the paths together: pausedByUser
// and stopped decide whether a failure, a lost connection or an automatic resume has any effect.
bool isCheckRefusal(const std::exception_ptr& error) {
    return findError<CheckRefusal>(error) != nullptr;
}

int countOf(const UploadQueueState& state, UploadItemStatus status) {
    return state.counts.count(status);
}

} // namespace

// ---- starting ----

Async<void> UploadHub::start() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->startBatch(false, false, false);
    });
}

Async<void> UploadHub::startUploads() {
    return start();
}

// A caller outside chain_ first waits for it to drain, while one passing inChain as true goes
// straight on. The automatic flag matters only together with resume, because a plain start calls
// prepareStart(false).
Async<void> UploadHub::startBatch(bool resume, bool inChain, bool automatic) {
    if (!inChain) {
        co_await chain_.drained();
    }
    auto self = shared_from_this();
    co_await guardedStart(
        [self, resume, automatic]() -> Async<void> { co_await self->afterStart(resume, automatic); },
        [self, resume, automatic]() -> Async<void> {
            // By the time the retry runs, a recheck has been awaited and uploads may already be
            // active. A plain start then has nothing left to do; a resume goes on regardless.
            if (!resume && self->mergedState().active) {
                co_return;
            }
            co_await self->afterStart(resume, automatic);
        },
        inChain);
}

Async<void> UploadHub::afterStart(bool resume, bool automatic) {
    if (resume) {
        co_await startHalves(automatic);
    } else {
        co_await ensureStartable();
    }
}

// Success returns at once, and a failure other than a CheckRefusal goes straight to the caller.
// Only a refusal earns a recheck followed by the retry operation.
Async<void> UploadHub::guardedStart(HalfOperation operation, HalfOperation retry, bool inChain) {
    const auto failure = (co_await attempt(operation())).error();
    if (!failure) {
        co_return;
    }
    // While rechecking_ is set, another refusal is rethrown instead of starting a second recheck
    // inside the first.
    if (!isCheckRefusal(failure) || rechecking_) {
        std::rethrow_exception(failure);
    }
    if (inChain) {
        co_await recheckThenRetry(retry);
    } else {
        co_await chain_.run(
            [self = shared_from_this(), retry]() -> Async<void> { co_await self->recheckThenRetry(retry); });
    }
}

// rechecking_ is cleared by hand, so every way out of this method has to reset it, including the
// ones that throw. If the flag stayed set, guardedStart would rethrow all later refusals without
// rechecking.
Async<void> UploadHub::recheckThenRetry(HalfOperation retry) {
    rechecking_ = true;
    const auto rechecked = co_await attempt([this]() -> Async<void> {
        co_await reReview(false);
        // The review just awaited may have settled the refusal or produced a block, so the photo
        // batch is rechecked only if it still refuses and nothing is blocked.
        if (co_await photos_->refusesStart() && !mergedState().blocked) {
            co_await photos_->recheckBatch();
        }
    }());
    // Calling value() on a failed attempt throws the stored error, so the flag is cleared first.
    if (!rechecked.ok()) {
        rechecking_ = false;
        rechecked.value();
    }
    // When the queue is blocked or the user has paused, the method returns normally without a
    // retry, and the caller does not see the original refusal.
    if (!mergedState().blocked && !conditions_.pausedByUser) {
        auto refuses = co_await attempt(photos_->refusesStart());
        if (!refuses.ok()) {
            rechecking_ = false;
            refuses.value();
        }
        if (refuses.value()) {
            rechecking_ = false;
            throw UploadFailure(HubConditions::refusalText(UploadBlockReason::storage));
        }
        // The flag stays set during the retry and is cleared before value() passes on a possible
        // failure.
        const auto retried = co_await attempt(retry());
        rechecking_ = false;
        retried.value();
        co_return;
    }
    rechecking_ = false;
}

// Marks a failure as a CheckRefusal only if the photo half still refuses to start after the
// operation failed. Otherwise the original error goes on unchanged, so guardedStart will not
// recheck for it.
Async<void> UploadHub::startIfReady(HalfOperation operation) {
    const auto failure = (co_await attempt(operation())).error();
    if (!failure) {
        co_return;
    }
    if (co_await photos_->refusesStart()) {
        throw CheckRefusal(failure);
    }
    std::rethrow_exception(failure);
}

Async<void> UploadHub::resumePhotoHalf() {
    const auto mirror = mirror_->read();
    const auto& photo = mirror.photo();
    // A running phase alone is not enough to skip the resume: with the phase running and 0 items
    // uploading, resume() is still called; with 1 uploading it is not.
    if (photo.paused || conditions_.pausedByUser ||
        (photo.phase == UploadPhase::running && countOf(photo, UploadItemStatus::uploading) > 0)) {
        co_return;
    }
    co_await photos_->resume();
}

Async<void> UploadHub::ensureStartable() {
    const auto s = mergedState();
    // Checked before prepareStart, so a refused start leaves the user's pause and any recorded
    // stop as they were.
    if (s.blocked) {
        throw UploadFailure(HubConditions::refusalText(s.blocked->reason));
    }
    prepareStart(false);
    auto self = shared_from_this();
    co_await onBoth(
        [self](UploadMediaKind kind, const UploadQueueState& state) -> std::optional<HalfOperation> {
            if (!state.hasOpenItems()) {
                return std::nullopt;
            }
            if (kind == UploadMediaKind::photo) {
                return HalfOperation([self]() -> Async<void> { co_await self->photos_->start(); });
            }
            return HalfOperation([self]() -> Async<void> { co_await self->videos_->start(); });
        });
}

// Resumes or starts each half according to its state. Unlike ensureStartable, it is refused by a
// block only when ready items exist.
Async<void> UploadHub::startHalves(bool automatic) {
    preflightBlockError();
    prepareStart(automatic);
    auto self = shared_from_this();
    co_await onBoth(
        [self](UploadMediaKind kind, const UploadQueueState& state) -> std::optional<HalfOperation> {
            const bool photo = kind == UploadMediaKind::photo;
            const auto phase = state.displayPhase();
            // A half that is neither paused nor pausing and has no interrupted items needs no
            // resume. With 0 interrupted and 3 ready it is simply started; with 1 interrupted and
            // 3 ready it is resumed first, then started if ready items remain.
            if (!state.paused && phase != UploadPhase::pausing && phase != UploadPhase::paused &&
                countOf(state, UploadItemStatus::interrupted) == 0) {
                if (countOf(state, UploadItemStatus::ready) == 0) {
                    return std::nullopt;
                }
                return HalfOperation([self, photo]() -> Async<void> {
                    if (photo) {
                        co_await self->photos_->start();
                    } else {
                        co_await self->videos_->start();
                    }
                });
            }
            return HalfOperation([self, photo]() -> Async<void> {
                UploadQueueState after;
                if (photo) {
                    co_await self->photos_->resume();
                    after = co_await self->photos_->state();
                } else {
                    co_await self->videos_->resume();
                    after = co_await self->videos_->state();
                }
                auto hub = self->link_->get();
                // Resuming was awaited, so the hub may be gone or may have moved to another batch.
                // The start follows only if the resumed state still belongs to the hub's batches
                // and has ready items.
                if (!hub || !hub->batches_.holds(after) || countOf(after, UploadItemStatus::ready) == 0) {
                    co_return;
                }
                if (photo) {
                    co_await self->photos_->start();
                } else {
                    co_await self->videos_->start();
                }
            });
        });
}

// Must run before the halves start: a leftover pausedByUser would make handleFailure swallow their
// errors, and a leftover stop would make handleConnectionLoss ignore a new loss.
void UploadHub::prepareStart(bool automatic) {
    cancelPendingStart();
    interruption_.reset();
    conditions_.pausedByUser = false;
    connection_->prepareForStart(automatic);
    if (batches_.session()) {
        batches_.session()->armed = true;
    }
}

// ---- pausing, stops, refusals ----

Async<void> UploadHub::pause() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        self->cancelPendingStart();
        co_await self->pauseHalves();
    });
}

Async<void> UploadHub::resume() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->startBatch(true, false, false);
    });
}

Async<void> UploadHub::pauseNow() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // Only a network stop is cleared here. A stop for another reason stays recorded, whereas
        // pause() clears any stop.
        if (self->conditions_.stoppedByNetwork()) {
            self->cancelPendingStart();
        }
        co_await self->pauseHalves();
        co_await self->videos_->abortActive("Upload interrupted");
    });
}

Async<void> UploadHub::checkAgain() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->chain_.run([self]() -> Async<void> { co_await self->reReview(false); });
    });
}

// Takes reviewable items out of the session and sends their file paths through review again. The
// start argument is handed on as the last review flag; the callers here pass false.
Async<void> UploadHub::reReview(bool start) {
    const auto lists = items();
    const bool allReadyOrSkipped =
        std::all_of(lists.session.begin(), lists.session.end(), [](const UploadItem& item) {
            return item.status == UploadItemStatus::ready || item.status == UploadItemStatus::skipped;
        });
    std::vector<UploadItem> candidates;
    for (const auto& item : lists.session) {
        // Skipped items get another look only when nothing else is in the session. Ready, ready,
        // skipped gives three candidates; ready, failed, skipped gives just the ready one.
        if (allReadyOrSkipped || item.status == UploadItemStatus::ready) {
            candidates.push_back(item);
        }
    }
    const auto local = co_await files_.localPaths(candidates);
    std::vector<std::string> paths;
    for (const auto& item : candidates) {
        auto found = local.find(item.id);
        if (found != local.end() && !found->second.empty()) {
            paths.push_back(found->second);
        }
    }
    // With no usable path from the session, the paths kept from a failed check are used, so that
    // check can be repeated.
    if (paths.empty() && conditions_.checkFailed) {
        paths = conditions_.checkFailed->paths;
    }
    mirror_->change([](HubMirror::Value& value) { value.duplicateCheckUnavailable = false; });
    if (paths.empty()) {
        conditions_.checkFailed.reset();
        scheduleEmit();
        co_return;
    }
    // The old entries leave before their files are reviewed again, so the same file is not listed
    // twice.
    co_await removeEntries(candidates, {});
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    // Keeps the first occurrence and the order: paths a, b, a become a, b.
    for (auto& path : paths) {
        if (seen.insert(path).second) {
            distinct.push_back(path);
        }
    }
    co_await review(distinct, std::nullopt, std::nullopt, ReviewFlags{true, true, start}, std::nullopt);
}

Async<void> UploadHub::pauseHalves() {
    // Set before the first await, so a failure or connection loss arriving while the halves are
    // pausing is treated as happening under a user pause.
    conditions_.pausedByUser = true;
    connection_->prepareForStart(false);
    const auto mirror = mirror_->read();
    if (batches_.session()) {
        if (batches_.holds(mirror.photo()) && mirror.photo().active) {
            co_await photos_->pause();
        }
        // Interrupted items count as well as open ones, so a video half with nothing else left is
        // still paused.
        if (batches_.holds(mirror.video()) &&
            (mirror.video().hasOpenItems() || countOf(mirror.video(), UploadItemStatus::interrupted) > 0)) {
            co_await videos_->pause();
        }
    }
    scheduleEmit();
}

// Asks makeOperation once per kind, launches both operations before awaiting either, and reports
// failures only after both have finished.
Async<void> UploadHub::onBoth(MakeHalfOperation makeOperation) {
    std::optional<HalfOperation> photo;
    std::optional<HalfOperation> video;
    for (const auto& half : halves()) {
        if (half.queue == UploadMediaKind::photo && !photo) {
            photo = makeOperation(UploadMediaKind::photo, half.state);
            if (!photo) {
                // An empty operation means the half was asked and has nothing to do, while nullopt
                // means it has not been seen. This keeps a later entry of the same kind from being
                // asked again.
                photo = HalfOperation();
            }
        } else if (half.queue == UploadMediaKind::video && !video) {
            video = makeOperation(UploadMediaKind::video, half.state);
            if (!video) {
                video = HalfOperation();
            }
        }
    }
    auto self = shared_from_this();
    Task<void> photoChild;
    Task<void> videoChild;
    if (photo && *photo) {
        // Only the photo operation goes through startIfReady, since that wrapper asks the photo
        // half whether it refuses.
        photoChild = detached([self, op = *photo]() -> Async<void> { co_await self->startIfReady(op); });
    }
    if (video && *video) {
        videoChild = detached([op = *video]() -> Async<void> { co_await op(); });
    }
    std::vector<std::exception_ptr> failures;
    for (auto* child : {&photoChild, &videoChild}) {
        if (!*child) {
            continue;
        }
        if (auto finished = co_await attempt(*child); !finished.ok()) {
            failures.push_back(finished.error());
        }
    }
    scheduleEmit();
    if (failures.empty()) {
        co_return;
    }
    // A refusal outranks other errors because guardedStart can act on it. If the photo half
    // refuses and the video half fails otherwise, the refusal is thrown and the video error is
    // dropped.
    for (const auto& failure : failures) {
        if (isCheckRefusal(failure)) {
            std::rethrow_exception(failure);
        }
    }
    co_await handleFailure(failures.front());
}

// Turns a classified error into a recorded stop and returns normally, so the start counts as
// finished without an error. Refusals and errors without a stop reason are rethrown.
Async<void> UploadHub::handleFailure(std::exception_ptr error) {
    if (isCheckRefusal(error)) {
        std::rethrow_exception(error);
    }
    if (conditions_.pausedByUser) {
        co_return;
    }
    const auto reason = classifyStopReason(error);
    if (!reason) {
        std::rethrow_exception(error);
    }
    conditions_.stopped = UploadStop{*reason, firstChainMessage(error), false};
    const auto mirror = mirror_->read();
    const auto& video = mirror.video();
    if (batches_.holds(video) &&
        (video.hasOpenItems() || countOf(video, UploadItemStatus::interrupted) > 0)) {
        co_await videos_->pause();
    }
    scheduleEmit();
}

void UploadHub::preflightBlockError() {
    const auto s = mergedState();
    if (s.blocked && countOf(s, UploadItemStatus::ready) > 0) {
        throw UploadFailure(HubConditions::refusalText(s.blocked->reason));
    }
}

void UploadHub::cancelPendingStart() {
    conditions_.stopped.reset();
    connection_->stopPolling();
}

Async<void> UploadHub::recheck() {
    // Cleared ahead of the early returns, so no exit leaves it set.
    holdRecheckQueued_ = false;
    if (disposed_) {
        co_return;
    }
    const auto s = mergedState();
    if (!s.blocked || s.blocked->reason != UploadBlockReason::storage) {
        co_return;
    }
    holdOutdated_ = false;
    const auto mirror = mirror_->read();
    // Remembered before the check so that onHalfChanged runs only if a storage answer arrived in
    // the meantime.
    const int answers = mirror.storageAnswers;
    if (batches_.holds(mirror.photo()) && countOf(mirror.photo(), UploadItemStatus::ready) > 0) {
        // A failed recheck shows in the photo half's own state; there is nothing more to do here.
        if (!(co_await attempt(photos_->recheckBatch())).ok()) {
            co_return;
        }
    } else {
        co_await videos_->checkStorage();
    }
    if (mirror_->read().storageAnswers != answers) {
        co_await onHalfChanged({});
    }
}

// ---- the network ----

void UploadHub::handleConnectionLoss(const std::string& detail, bool retrying) {
    // Under a user pause no stop is recorded; the failed items are only put back.
    if (conditions_.pausedByUser) {
        auto ids = connection_->takeFailedIds();
        detached([self = shared_from_this(), ids]() -> Async<void> { co_await self->putBack(ids); });
        return;
    }
    // A further loss during a recorded stop returns before takeFailedIds, so the ids stay with the
    // connection.
    if (conditions_.stopped) {
        return;
    }
    conditions_.stopped = UploadStop{UploadStopReason::network, detail, retrying};
    const auto mirror = mirror_->read();
    const bool photoActive = batches_.holds(mirror.photo()) && mirror.photo().active;
    const bool videoBusy =
        batches_.holds(mirror.video()) &&
        (mirror.video().hasOpenItems() || countOf(mirror.video(), UploadItemStatus::interrupted) > 0);
    auto ids = connection_->takeFailedIds();
    // The halves are paused before the items go back, so those items return to a queue at rest.
    detached([self = shared_from_this(), photoActive, videoBusy, ids]() -> Async<void> {
        if (photoActive) {
            co_await self->photos_->pause();
        }
        if (videoBusy) {
            co_await self->videos_->pause();
        }
        co_await self->putBack(ids);
    });
    scheduleEmit();
}

// Called from detached tasks, where no caller waits for an error, so a failure is reported here
// instead of thrown.
Async<void> UploadHub::putBack(std::vector<std::string> ids) {
    const auto failure = (co_await attempt(putBackEntry(std::move(ids)))).error();
    if (failure) {
        options_.reportError(failure, "Couldn’t put the files back in the queue");
    }
}

Async<void> UploadHub::putBackEntry(std::vector<std::string> ids) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    const auto lists = items();
    for (const auto& entry : lists.session) {
        // Items may have moved on since their ids were collected; only those still failed or
        // interrupted are retried.
        if (wanted.count(entry.id) == 0 ||
            (entry.status != UploadItemStatus::failed && entry.status != UploadItemStatus::interrupted)) {
            continue;
        }
        const bool video = HubItemFiles::isVideoId(entry.id);
        const auto& half = video ? lists.video : lists.photo;
        // An entry from a batch its half no longer holds as current is left alone.
        if (half.currentBatchId != entry.batchId) {
            continue;
        }
        // Read again for each entry, because the user or the network may change the conditions
        // during the awaits.
        const bool hold = conditions_.holdsQueue();
        try {
            if (video) {
                co_await videos_->retry(entry.id, hold);
            } else {
                // The photo retry takes no hold argument, so the half itself is paused first. The
                // mirror is read afresh, which avoids a second pause once it shows the first.
                if (hold && !mirror_->read().photo().paused) {
                    co_await photos_->pause();
                }
                co_await photos_->retry(entry.id);
            }
        } catch (...) {
            // One entry that cannot go back does not keep the others out.
        }
    }
    scheduleEmit();
}

// Acts only on a stop caused by the network, never over a user pause.
Async<void> UploadHub::autoResume() {
    if (conditions_.pausedByUser || !conditions_.stoppedByNetwork()) {
        co_return;
    }
    const auto failure = (co_await attempt(startBatch(true, false, true))).error();
    if (!failure) {
        co_return;
    }
    // preflightBlockError throws before prepareStart runs, so in that case the network stop is
    // still recorded and has to be cleared below.
    const auto s = mergedState();
    if (s.blocked && countOf(s, UploadItemStatus::ready) > 0) {
        // A queue that cannot start for want of room rests as paused rather than waiting for a
        // network that is already back.
        cancelPendingStart();
        // This also sets pausedByUser, so further automatic resumes return at once until a new
        // start clears it.
        co_await pauseHalves();
    } else {
        options_.reportError(failure, "Couldn’t resume the upload");
    }
}

} // namespace korvane
