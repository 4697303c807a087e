/*
 * Reduces a queue state to the single view shown for it, by a fixed order of tests. Without a
 * batch or a review the queue is empty. A stop comes next, then a running check or a block, and
 * these give way while files are being sent. Whatever is left is decided by the phase.
 */
#include "KorvaneTransfer/status/UploadQueueView.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneTransfer/status/UploadSummary.h"

#include <algorithm>

namespace korvane {

namespace {

template <class Test> bool anyItem(const UploadQueueState& state, Test test) {
    return std::any_of(state.items.begin(), state.items.end(), test);
}

// Whether an item is one of the batch's files: neither cancelled nor skipped.
bool isFile(const UploadItem& item) {
    return !excludedStatuses().contains(item.status);
}

// Most phases are told by the first item that decides them: a batch's whole tally, one pass over
// every item, is made only for a completed one.
UploadQueueView byPhase(const UploadQueueState& state) {
    switch (state.phase) {
    case UploadPhase::idle: {
        if (anyItem(state, isFile)) {
            return UploadQueueView::empty;
        }
        const auto skippedOne = [](const UploadItem& item) {
            return item.status == UploadItemStatus::skipped;
        };
        // With no files left, a skipped item or an ignored sidecar still gives the user something
        // to read; a batch of cancelled items alone counts as empty.
        return state.ignoredSidecars.value_or(0) > 0 || anyItem(state, skippedOne)
                   ? UploadQueueView::nothingNew
                   : UploadQueueView::empty;
    }
    case UploadPhase::review:
        return anyItem(state, isFile) ? UploadQueueView::ready : UploadQueueView::nothingNew;
    case UploadPhase::connecting:
        return UploadQueueView::connecting;
    case UploadPhase::running: {
        const auto toSend = [](const UploadItem& item) {
            return item.status == UploadItemStatus::queued || item.status == UploadItemStatus::uploading ||
                   item.status == UploadItemStatus::ready;
        };
        // A review still under way may add files, so the view does not turn to finishing even when
        // no item is left to send.
        return state.reviewing || anyItem(state, toSend) ? UploadQueueView::uploading
                                                         : UploadQueueView::finishing;
    }
    case UploadPhase::pausing:
        return UploadQueueView::pausing;
    case UploadPhase::paused:
        if (!state.interruption) {
            return UploadQueueView::paused;
        }
        if (*state.interruption == UploadInterruption::signOut) {
            return UploadQueueView::signedOut;
        }
        // One interrupted video is enough; interrupted photos alone leave the view at paused.
        for (const UploadItem& item : state.items) {
            if (item.kind == UploadMediaKind::video && item.status == UploadItemStatus::interrupted) {
                return UploadQueueView::videosWaiting;
            }
        }
        return UploadQueueView::paused;
    case UploadPhase::completed: {
        const UploadSummary s(state);
        if (s.attention > 0) {
            return UploadQueueView::doneIssues;
        }
        // Nothing new needs no upload, no cancellation and at least one file left out: 0, 0 and 3
        // give `nothingNew`, while 0, 0 and 0 give `done`.
        return s.uploaded > 0 || s.cancelled > 0 || s.notUploaded == 0 ? UploadQueueView::done
                                                                       : UploadQueueView::nothingNew;
    }
    }
    return UploadQueueView::empty;
}

} // namespace

UploadQueueView uploadQueueView(const UploadQueueState& state) {
    if (!state.currentBatchId && !state.reviewing) {
        return UploadQueueView::empty;
    }
    // Whether files are being sent reads every item when none is: it is asked only where it
    // decides the view.
    if (state.stopped) {
        if (isSending(state)) {
            return byPhase(state);
        }
        // A blocked queue with ready files falls through. As nothing is being sent, the test below
        // then answers with checking or the block.
        if (!hasBlockedReady(state)) {
            return UploadQueueView::stopped;
        }
    }
    // While paused or running, the phase's own view takes precedence over the review.
    const bool checking =
        state.reviewing && state.phase != UploadPhase::paused && state.phase != UploadPhase::running;
    if ((checking || state.blocked) && !isSending(state)) {
        if (checking) {
            return UploadQueueView::checking;
        }
        // With `checking` false, the enclosing condition guarantees that `blocked` holds a value.
        // Any reason other than a failed check shows as storage.
        return state.blocked->reason == UploadBlockReason::checkFailed ? UploadQueueView::blockedCheck
                                                                       : UploadQueueView::blockedStorage;
    }
    return byPhase(state);
}

} // namespace korvane
