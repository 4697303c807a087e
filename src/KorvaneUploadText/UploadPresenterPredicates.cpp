/*
 * Reads overall progress, the video being sent and the interrupted videos out of a queue state,
 * each afresh from the state passed in.
 */
#include "KorvaneUploadText/UploadPresenterPredicates.h"

#include <cmath>

namespace korvane::UploadPresenter {

int percent(const UploadQueueState& state) {
    if (state.phase == UploadPhase::completed) {
        return 100;
    }
    if (state.totalBytes == 0) {
        return 0;
    }
    const double share =
        std::floor(static_cast<double>(state.transferredBytes) / static_cast<double>(state.totalBytes) * 100);
    // Keeps the conversion defined for counts no queue publishes (negative ones).
    if (!(share > 0)) {
        return 0;
    }
    // All bytes sent before the phase is completed gives a share of 100, shown as 99. The cap is
    // applied before the cast, so a huge share cannot overflow int.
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

std::vector<UploadItem> interruptedVideos(const UploadQueueState& state) {
    std::vector<UploadItem> videos;
    for (const UploadItem& item : state.items) {
        if (item.kind == UploadMediaKind::video && item.status == UploadItemStatus::interrupted) {
            // Items are copied, so unlike the pointer from sendingVideo the result outlives the
            // state.
            videos.push_back(item);
        }
    }
    return videos;
}

} // namespace korvane::UploadPresenter
