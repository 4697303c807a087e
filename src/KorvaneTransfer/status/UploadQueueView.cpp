#include "KorvaneTransfer/status/UploadQueueView.h"

#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"

namespace korvane {

namespace {

UploadQueueView byPhase(const UploadQueueState& state) {
    const UploadSummary s(state);
    switch (state.phase) {
    case UploadPhase::idle:
        return s.notUploaded > 0 && s.files == 0 ? UploadQueueView::nothingNew : UploadQueueView::empty;
    case UploadPhase::review:
        return s.files == 0 ? UploadQueueView::nothingNew : UploadQueueView::ready;
    case UploadPhase::connecting:
        return UploadQueueView::connecting;
    case UploadPhase::running:
        return s.waiting + s.uploading + s.ready > 0 || state.reviewing ? UploadQueueView::uploading
                                                                        : UploadQueueView::finishing;
    case UploadPhase::pausing:
        return UploadQueueView::pausing;
    case UploadPhase::paused:
        if (!state.interruption) {
            return UploadQueueView::paused;
        }
        if (*state.interruption == UploadInterruption::signOut) {
            return UploadQueueView::signedOut;
        }
        for (const UploadItem& item : state.items) {
            if (item.kind == UploadMediaKind::video && item.status == UploadItemStatus::interrupted) {
                return UploadQueueView::videosWaiting;
            }
        }
        return UploadQueueView::paused;
    case UploadPhase::completed:
        if (s.attention > 0) {
            return UploadQueueView::doneIssues;
        }
        return s.uploaded > 0 || s.cancelled > 0 || s.notUploaded == 0 ? UploadQueueView::done
                                                                       : UploadQueueView::nothingNew;
    }
    return UploadQueueView::empty;
}

} // namespace

UploadQueueView uploadQueueView(const UploadQueueState& state) {
    if (!state.currentBatchId && !state.reviewing) {
        return UploadQueueView::empty;
    }
    const bool sending = isSending(state);
    if (state.stopped) {
        if (sending) {
            return byPhase(state);
        }
        if (!hasBlockedReady(state)) {
            return UploadQueueView::stopped;
        }
    }
    if (!sending && state.reviewing && state.phase != UploadPhase::paused &&
        state.phase != UploadPhase::running) {
        return UploadQueueView::checking;
    }
    if (!sending && state.blocked) {
        return state.blocked->reason == UploadBlockReason::checkFailed ? UploadQueueView::blockedCheck
                                                                       : UploadQueueView::blockedStorage;
    }
    return byPhase(state);
}

} // namespace korvane
