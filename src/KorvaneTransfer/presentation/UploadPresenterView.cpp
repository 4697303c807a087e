/*
 * Picks the one view that stands for a queue state. The general conditions are tried first, in an
 * order that ranks them: nothing to show, stopped, checking, blocked. What remains is decided by
 * the phase in byPhase, so files being sent keep their phase's view even when the queue is stopped
 * or blocked.
 */
#include "KorvaneTransfer/presentation/UploadPresenterView.h"

#include "KorvaneTransfer/presentation/UploadPresenterPredicates.h"
#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"

namespace korvane::UploadPresenter {

namespace {

View byPhase(const UploadQueueState& state) {
    const Summary s(state);
    switch (state.phase) {
    case UploadPhase::idle:
        return s.notUploaded > 0 && s.files == 0 ? View::nothingNew : View::empty;
    case UploadPhase::review:
        return s.files == 0 ? View::nothingNew : View::ready;
    case UploadPhase::connecting:
        return View::connecting;
    case UploadPhase::running:
        return s.waiting + s.uploading + s.ready > 0 || state.reviewing ? View::uploading : View::finishing;
    case UploadPhase::pausing:
        return View::pausing;
    case UploadPhase::paused:
        // A pause with no interruption is a plain one. The value is read only after this test.
        if (!state.interruption) {
            return View::paused;
        }
        if (*state.interruption == UploadInterruption::signOut) {
            return View::signedOut;
        }
        // One interrupted video is enough for this view; an interruption that left none reads as
        // an ordinary pause.
        for (const UploadItem& item : state.items) {
            if (item.kind == UploadMediaKind::video && item.status == UploadItemStatus::interrupted) {
                return View::videosWaiting;
            }
        }
        return View::paused;
    case UploadPhase::completed:
        if (s.attention > 0) {
            return View::doneIssues;
        }
        return s.uploaded > 0 || s.cancelled > 0 || s.notUploaded == 0 ? View::done : View::nothingNew;
    }
    return View::empty;
}

} // namespace

View view(const UploadQueueState& state) {
    // Without a batch or a review the view is empty, whatever else the state says.
    if (!state.currentBatchId && !state.reviewing) {
        return View::empty;
    }
    const bool sending = isSending(state);
    if (state.stopped) {
        if (sending) {
            return byPhase(state);
        }
        // A stopped queue whose block still holds a ready file is not shown as stopped. It goes on
        // to the tests below and ends as checking or as one of the blocked views.
        if (!hasBlockedReady(state)) {
            return View::stopped;
        }
    }
    // Stands before the block test, so a running check hides a block until it ends; paused and
    // running queues skip it.
    if (!sending && state.reviewing && state.phase != UploadPhase::paused &&
        state.phase != UploadPhase::running) {
        return View::checking;
    }
    if (!sending && state.blocked) {
        // Every reason other than a failed check is shown as a storage block.
        return state.blocked->reason == UploadBlockReason::checkFailed ? View::blockedCheck
                                                                       : View::blockedStorage;
    }
    return byPhase(state);
}

} // namespace korvane::UploadPresenter
