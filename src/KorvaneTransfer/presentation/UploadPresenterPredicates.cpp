/*
 * Answers small questions about a queue by looking at its phase, its block and its items, without
 * changing the state. The tests build on each other: the hold test uses isSending, and the
 * attention tests join errorCause with the check for unconfirmed photos.
 */
#include "KorvaneTransfer/presentation/UploadPresenterPredicates.h"

#include "KorvaneTransfer/presentation/UploadPresenterErrorCause.h"

#include <cmath>

namespace korvane::UploadPresenter {

bool isSending(const UploadQueueState& state) {
    if (state.phase == UploadPhase::connecting || state.phase == UploadPhase::pausing) {
        return true;
    }
    for (const UploadItem& item : state.items) {
        // A queued item counts only while the queue is running; in a paused one it is waiting, not
        // being sent.
        if (item.status == UploadItemStatus::uploading ||
            (item.status == UploadItemStatus::queued && state.phase == UploadPhase::running)) {
            return true;
        }
    }
    return false;
}

bool hasBlockedReady(const UploadQueueState& state) {
    if (!state.blocked) {
        return false;
    }
    for (const UploadItem& item : state.items) {
        if (item.status == UploadItemStatus::ready) {
            return true;
        }
    }
    return false;
}

bool sendingOnHold(const UploadQueueState& state) {
    // The block is tested before its reason is read, since an absent block has none.
    return state.blocked && state.blocked->reason == UploadBlockReason::storage && isSending(state);
}

int percent(const UploadQueueState& state) {
    if (state.phase == UploadPhase::completed) {
        return 100;
    }
    if (state.totalBytes == 0) {
        return 0;
    }
    // The share is rounded down: 1,500 of 4,000 bytes is 37.5 and gives 37. When more is counted
    // than the total, such as 1,200 of 1,000, the 120 is held to 99 below.
    const double share =
        std::floor(static_cast<double>(state.transferredBytes) / static_cast<double>(state.totalBytes) * 100);
    // Keeps the conversion defined for counts no queue publishes (negative ones).
    if (!(share > 0)) {
        return 0;
    }
    return share >= 99 ? 99 : static_cast<int>(share);
}

const UploadItem* sendingVideo(const UploadQueueState& state) {
    for (const UploadItem& item : state.items) {
        if (item.kind == UploadMediaKind::video && item.status == UploadItemStatus::uploading) {
            return &item;
        }
    }
    return nullptr;
}

// Returns copies, so the result outlives the state, unlike the pointer from sendingVideo.
std::vector<UploadItem> interruptedVideos(const UploadQueueState& state) {
    std::vector<UploadItem> videos;
    for (const UploadItem& item : state.items) {
        if (item.kind == UploadMediaKind::video && item.status == UploadItemStatus::interrupted) {
            videos.push_back(item);
        }
    }
    return videos;
}

bool isUnconfirmedAttention(const UploadItem& item, bool completed) {
    return completed && item.kind == UploadMediaKind::photo && item.status == UploadItemStatus::success &&
           item.unconfirmed;
}

bool itemNeedsAttention(const UploadItem& item, bool completed) {
    // Both tests are needed: errorCause gives nothing for a successful item, so a sent but
    // unconfirmed photo is caught only by the second.
    return errorCause(item).has_value() || isUnconfirmedAttention(item, completed);
}

// The flag hides the function of the same name here; the caller works it out for the queue and
// passes it in for each item.
bool needsAttention(const UploadItem& item, bool completed, bool sendingOnHold) {
    return itemNeedsAttention(item, completed) || (sendingOnHold && item.status == UploadItemStatus::ready);
}

} // namespace korvane::UploadPresenter
