/*
 * Answers questions about a queue state without changing it: the phase to show and the open work
 * come from `counts`, while the storage projection walks `items` themselves. The time estimate
 * takes plain figures and needs no state.
 */
#include "KorvaneTransfer/model/UploadQueueState.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <algorithm>
#include <cmath>

namespace korvane {

const UploadQueueState& UploadQueueState::empty() {
    static const UploadQueueState state;
    return state;
}

const UploadKindSummary& UploadQueueState::summary(UploadMediaKind kind) const {
    return kind == UploadMediaKind::photo ? photo : video;
}

UploadPhase UploadQueueState::displayPhase() const {
    if (!paused || phase != UploadPhase::review) {
        return phase;
    }
    const int waiting = counts.count(UploadItemStatus::queued) + counts.count(UploadItemStatus::interrupted);
    return waiting > 0 ? UploadPhase::paused : UploadPhase::review;
}

bool UploadQueueState::hasOpenItems() const {
    return counts.count(UploadItemStatus::ready) + counts.count(UploadItemStatus::queued) +
               counts.count(UploadItemStatus::uploading) >
           0;
}

std::optional<UploadBlock> UploadQueueState::projectedStorageBlock() const {
    if (!storage || storage->quotaBytes < 1 || items.empty()) {
        return std::nullopt;
    }
    const bool anyReady = std::any_of(items.begin(), items.end(), [](const UploadItem& item) {
        return item.status == UploadItemStatus::ready;
    });
    // Queued items alone project no block, however much room they need; one ready item brings all
    // the space-needing ones into the sum.
    if (!anyReady) {
        return std::nullopt;
    }
    std::int64_t needed = 0;
    std::int64_t photosOnly = 0;
    for (const UploadItem& item : items) {
        if (spaceNeedingStatuses().contains(item.status)) {
            needed += item.size;
            if (item.kind == UploadMediaKind::photo) {
                photosOnly += item.size;
            }
        }
    }
    // Use beyond the quota counts as no room, never as a negative amount. With a quota of 100, 70
    // used and 50 needed, 30 is available and a block results; an exact fit gives none.
    const std::int64_t available = std::max<std::int64_t>(storage->quotaBytes - storage->usedBytes, 0);
    if (available >= needed) {
        return std::nullopt;
    }
    return UploadBlock{.reason = UploadBlockReason::storage,
                       .neededBytes = needed,
                       .availableBytes = available,
                       .photosOnlyBytes = photosOnly,
                       .detail = std::nullopt};
}

std::optional<std::int64_t> estimateSecondsLeft(std::int64_t total, std::int64_t transferred,
                                                double bytesPerSecond) {
    const std::int64_t remaining = total - transferred;
    // The negated comparison also catches a NaN rate, for which `bytesPerSecond <= 0` would be
    // false.
    if (remaining < 1 || !(bytesPerSecond > 0)) {
        return std::nullopt;
    }
    // 10 bytes left at 4 a second is 2.5, told as 3.
    const double seconds = std::ceil(static_cast<double>(remaining) / bytesPerSecond);
    // A vanishingly small rate gives more seconds than a count can hold: no estimate then.
    if (!(seconds < 9223372036854775808.0)) {
        return std::nullopt;
    }
    // The cast is defined only because the check above keeps the value below 2^63.
    return static_cast<std::int64_t>(seconds);
}

} // namespace korvane
