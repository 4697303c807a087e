/*
 * Holds the hub's obstacles and settles which one counts when several stand: a failed check goes
 * before the storage block, and the hub's own stop before one read from the photo half. The
 * queries change nothing; the fields stay until `clear` or the code that set them resets them.
 */
#include "KorvaneTransfer/hub/HubConditions.h"

#include "KorvaneTransfer/errors/UploadStopClassifier.h"

#include <algorithm>

namespace korvane {

std::optional<UploadBlock> HubConditions::pendingBlock(const UploadItems& items) const {
    if (checkFailed) {
        UploadBlock block;
        block.reason = UploadBlockReason::checkFailed;
        block.detail = checkFailed->detail;
        return block;
    }
    // With no ready file the block is kept but not shown, and it shows again once a file is ready.
    if (storageBlock && std::any_of(items.begin(), items.end(), [](const UploadItem& item) {
            return item.status == UploadItemStatus::ready;
        })) {
        return storageBlock;
    }
    return std::nullopt;
}

std::optional<UploadStop> HubConditions::shownStop(const UploadQueueState& photo, bool photoInSession) const {
    if (stopped) {
        return stopped;
    }
    if (pausedByUser || !photoInSession || photo.phase != UploadPhase::paused || !photo.paused ||
        !photo.message || photo.message->empty()) {
        return std::nullopt;
    }
    // The half's own reading of the failure decides; only a state that does not carry one leaves
    // it to the words.
    const auto reason = photo.messageCause ? photo.messageCause->stop : stopReasonOfText(*photo.message);
    // A pause whose failure matches no known stop reason is not shown as a stop.
    if (!reason) {
        return std::nullopt;
    }
    return UploadStop{*reason, *photo.message, false};
}

bool HubConditions::stoppedUntilReachable() const {
    return stopped &&
           (stopped->reason == UploadStopReason::network || stopped->reason == UploadStopReason::server);
}

// A stop for any other reason does not hold the queue by itself.
bool HubConditions::holdsQueue() const {
    return pausedByUser || stoppedUntilReachable();
}

void HubConditions::clear() {
    checkFailed.reset();
    storageBlock.reset();
    stopped.reset();
    pausedByUser = false;
}

std::string HubConditions::refusalText(UploadBlockReason reason, const UploadWording& words) {
    switch (reason) {
    case UploadBlockReason::storage:
        return words(UploadNote{.kind = UploadNoteKind::storageRefused});
    case UploadBlockReason::checkFailed:
        return words(UploadNote{.kind = UploadNoteKind::libraryCheckFailed});
    }
    // Reached only by a value outside the cases above, which gives an empty text.
    return {};
}

} // namespace korvane
