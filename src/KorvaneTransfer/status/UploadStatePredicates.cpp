/*
 * Answers questions about a queue and its items by reading the state without changing it. The item
 * tests build on one another: an error cause or an unconfirmed photo calls for attention, and a
 * storage hold extends that to ready items.
 */
#include "KorvaneTransfer/status/UploadStatePredicates.h"

#include "KorvaneTransfer/errors/UploadFailureText.h"

namespace korvane {

bool isSending(const UploadQueueState& state) {
    if (state.phase == UploadPhase::connecting || state.phase == UploadPhase::pausing) {
        return true;
    }
    for (const UploadItem& item : state.items) {
        // An uploading item counts in any phase, even paused, but a queued one only while running.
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
    return state.blocked && state.blocked->reason == UploadBlockReason::storage && isSending(state);
}

std::optional<UploadFailureCause> errorCause(const UploadItem& item) {
    switch (item.status) {
    case UploadItemStatus::success:
    case UploadItemStatus::cancelled:
    case UploadItemStatus::skipped:
        return std::nullopt;
    default:
        break;
    }
    // Tested before the failure statuses, so a ready or queued item whose file is gone has a cause
    // too.
    if (item.missing) {
        return UploadFailureCause::missing;
    }
    if (item.status != UploadItemStatus::failed && item.status != UploadItemStatus::interrupted) {
        return std::nullopt;
    }
    // Comes ahead of the carried cause: an item without a text is `other` even if it carries one.
    if (!item.error || item.error->empty()) {
        return UploadFailureCause::other;
    }
    // The half that gave the item its text gave it the text's cause too; only an item made
    // without one is known by its text.
    if (item.cause) {
        return *item.cause;
    }
    return UploadFailureText::classify(*item.error);
}

bool isUnconfirmedAttention(const UploadItem& item, bool completed) {
    return completed && item.kind == UploadMediaKind::photo && item.status == UploadItemStatus::success &&
           item.unconfirmed;
}

bool itemNeedsAttention(const UploadItem& item, bool completed) {
    return errorCause(item).has_value() || isUnconfirmedAttention(item, completed);
}

bool needsAttention(const UploadItem& item, bool completed, bool sendingOnHold) {
    // The parameter hides the function of the same name, so the caller works out the hold once for
    // all items.
    return itemNeedsAttention(item, completed) || (sendingOnHold && item.status == UploadItemStatus::ready);
}

} // namespace korvane
