/*
 * Carries out starts, resumes, pauses and failed starts across the photo and video halves. Starts
 * and resumes go through the start guard, which may run them a second time, and then reach each
 * half through the shared half starts. The shared conditions hold the user's pause and the last
 * stop: preparing a start clears both, a pause sets the first and a known failure sets the second.
 */
#include "KorvaneTransfer/hub/HubStartSequence.h"

#include "Base/FindError.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"

#include <utility>

namespace korvane {

namespace {

int countOf(const UploadQueueState& state, UploadItemStatus status) {
    return state.counts.count(status);
}

} // namespace

HubStartSequence::HubStartSequence(Context context, Owner& owner)
    : context_(std::move(context))
    , owner_(owner) {}

HubStartSequence::OnResume HubStartSequence::onResume(const UploadQueueState& half) {
    const auto phase = half.displayPhase();
    // Interrupted files call for a resume even when the half is not paused. For example, 3 ready
    // and 1 interrupted gives resumeThenStart, 3 ready alone gives start, and neither gives leave.
    if (half.paused || phase == UploadPhase::pausing || phase == UploadPhase::paused ||
        countOf(half, UploadItemStatus::interrupted) > 0) {
        return OnResume::resumeThenStart;
    }
    return countOf(half, UploadItemStatus::ready) == 0 ? OnResume::leave : OnResume::start;
}

bool HubStartSequence::resumesPhoto(const UploadQueueState& photo, bool pausedByUser) {
    // Running alone does not rule out a resume: a running half with 0 files uploading is resumed,
    // one with 2 uploading is left alone.
    return !photo.paused && !pausedByUser &&
           !(photo.phase == UploadPhase::running && countOf(photo, UploadItemStatus::uploading) > 0);
}

std::optional<UploadStop> HubStartSequence::stopFor(const std::exception_ptr& error) const {
    const auto reason = stopReasonOfFailure(error);
    if (!reason) {
        return std::nullopt;
    }
    return UploadStop{*reason, firstChainMessage(error, context_.words), false};
}

Async<void> HubStartSequence::start(bool resume, bool inChain, bool automatic) {
    if (!inChain) {
        co_await context_.chain->drained();
    }
    co_await context_.startGuard->run(
        [this, resume, automatic]() -> Async<void> { co_await afterStart(resume, automatic); },
        [this, resume, automatic]() -> Async<void> {
            // The recheck takes time, and the session may have become active meanwhile; a plain
            // start then has nothing left to do, while a resume still runs again.
            if (!resume && owner_.mergedState().active) {
                co_return;
            }
            co_await afterStart(resume, automatic);
        },
        inChain);
}

// `automatic` matters only to a resume; a plain start prepares the connection as the user's own.
Async<void> HubStartSequence::afterStart(bool resume, bool automatic) {
    if (resume) {
        co_await startHalves(automatic);
    } else {
        co_await ensureStartable();
    }
}

Async<void> HubStartSequence::resumePhotoHalf() {
    if (resumesPhoto(owner_.reconnectionHalves().photo, context_.conditions->pausedByUser)) {
        co_await context_.photos->resume();
    }
}

HubStartSequence::HalfOperation HubStartSequence::startOf(UploadMediaKind kind) {
    if (kind == UploadMediaKind::photo) {
        // The holder is captured beside the half, so the owner lives as long as this operation is
        // held.
        return [owner = owner_.holder(), photos = context_.photos]() -> Async<void> {
            co_await photos->start();
        };
    }
    return [owner = owner_.holder(), videos = context_.videos]() -> Async<void> { co_await videos->start(); };
}

Async<void> HubStartSequence::ensureStartable() {
    const auto s = owner_.mergedState();
    // Stricter than a resume: any block refuses a plain start, even with no file ready.
    if (s.blocked) {
        throw UploadFailure(HubConditions::refusalText(s.blocked->reason, context_.words),
                            UploadFailureCause::other);
    }
    prepareStart(false);
    co_await context_.halfStarts->onBoth(
        [this](UploadMediaKind kind, const UploadQueueState& state) -> std::optional<HalfOperation> {
            if (!state.hasOpenItems()) {
                return std::nullopt;
            }
            return startOf(kind);
        });
}

Async<void> HubStartSequence::startHalves(bool automatic) {
    // The refusal comes before the preparation, so a refused resume leaves the last stop and the
    // user's pause as they were.
    refuseWhileBlocked();
    prepareStart(automatic);
    co_await context_.halfStarts->onBoth(
        [this](UploadMediaKind kind, const UploadQueueState& state) -> std::optional<HalfOperation> {
            switch (onResume(state)) {
            case OnResume::leave:
                return std::nullopt;
            case OnResume::start:
                return startOf(kind);
            case OnResume::resumeThenStart:
                break;
            }
            const bool photo = kind == UploadMediaKind::photo;
            return HalfOperation([this, owner = owner_.holder(), photo]() -> Async<void> {
                UploadQueueState after;
                if (photo) {
                    co_await context_.photos->resume();
                    after = co_await context_.photos->state();
                } else {
                    co_await context_.videos->resume();
                    after = co_await context_.videos->state();
                }
                // The state is read afresh after the resume, since the one that chose this case is
                // out of date by now. A half whose batch is not the session's, or with nothing
                // ready, is resumed but not started.
                if (!owner_.inSession(after) || countOf(after, UploadItemStatus::ready) == 0) {
                    co_return;
                }
                if (photo) {
                    co_await context_.photos->start();
                } else {
                    co_await context_.videos->start();
                }
            });
        });
}

// Runs without an await before either half is asked to start. As the user's pause is cleared here,
// one that the guard finds after its recheck was made since, and it holds back the retry.
void HubStartSequence::prepareStart(bool automatic) {
    cancelPendingStart();
    context_.interruption->reset();
    context_.conditions->pausedByUser = false;
    owner_.prepareConnection(automatic);
    owner_.armSession();
}

Async<void> HubStartSequence::pause() {
    // Set before the first await, so a start that fails while the halves are pausing is taken as
    // part of the pause and not as a stop.
    context_.conditions->pausedByUser = true;
    owner_.prepareConnection(false);
    const auto [photo, video] = HubReconnection::halvesToPause(owner_.reconnectionHalves());
    if (photo) {
        co_await context_.photos->pause();
    }
    if (video) {
        co_await context_.videos->pause();
    }
    owner_.changed();
}

Async<void> HubStartSequence::handleFailure(std::exception_ptr error) {
    // Tested before the user's pause, so a check refusal is passed on even when the user has
    // paused.
    if (findError<CheckRefusal>(error) != nullptr) {
        std::rethrow_exception(error);
    }
    if (context_.conditions->pausedByUser) {
        co_return;
    }
    auto stop = stopFor(error);
    if (!stop) {
        std::rethrow_exception(error);
    }
    context_.conditions->stopped = std::move(*stop);
    // The stop is recorded before this await, so it already stands while the video half pauses.
    // The photo half gets no pause here.
    if (HubReconnection::halvesToPause(owner_.reconnectionHalves()).second) {
        co_await context_.videos->pause();
    }
    owner_.changed();
}

std::optional<UploadBlock> HubStartSequence::refusingBlock() {
    const auto s = owner_.mergedState();
    // A block with 0 files ready refuses nothing here, so a resume can still take up interrupted
    // files.
    if (s.blocked && countOf(s, UploadItemStatus::ready) > 0) {
        return s.blocked;
    }
    return std::nullopt;
}

void HubStartSequence::refuseWhileBlocked() {
    if (const auto block = refusingBlock()) {
        throw UploadFailure(HubConditions::refusalText(block->reason, context_.words),
                            UploadFailureCause::other);
    }
}

void HubStartSequence::cancelPendingStart() {
    context_.conditions->stopped.reset();
    owner_.stopPolling();
}

} // namespace korvane
