/*
 * Reads a batch's phase off its task statuses and keeps no state; the two entry points share
 * ended() and differ in how they treat an empty batch and work still waiting or under way.
 */
#include "KorvaneTransfer/video/VideoBatchPhase.h"

#include <algorithm>

namespace korvane {

namespace {

bool any(const VideoBatchPhase::Batch& batch, UploadItemStatus status) {
    return std::any_of(batch.begin(), batch.end(),
                       [status](const StoredVideoTask* task) { return task->status == status; });
}

// The order decides mixed batches: one interrupted task among ready ones gives paused, not review.
UploadPhase ended(const VideoBatchPhase::Batch& batch) {
    return any(batch, UploadItemStatus::interrupted) ? UploadPhase::paused
           : any(batch, UploadItemStatus::ready)     ? UploadPhase::review
                                                     : UploadPhase::completed;
}

} // namespace

UploadPhase VideoBatchPhase::restored(const Batch& batch) {
    return batch.empty() ? UploadPhase::idle : ended(batch);
}

std::optional<UploadPhase> VideoBatchPhase::settled(const Batch& batch) {
    if (batch.empty() || any(batch, UploadItemStatus::queued) || any(batch, UploadItemStatus::uploading)) {
        return std::nullopt;
    }
    return ended(batch);
}

} // namespace korvane
