#pragma once

#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/video/VideoTaskList.h"

#include <optional>
#include <string>

namespace korvane {

// What the video queue shows of itself: the signed-in account's tasks as rows, and the current
// batch's counts, bytes and rate under the queue's own phase and flags.
struct VideoQueueSnapshot {
    UploadPhase phase = UploadPhase::idle; // shown only while the batch has tasks
    bool paused = false;
    bool reviewing = false;
    std::optional<std::string> message;
    double bytesPerSecond = 0;
    // The causes of the failures the queue caught; without them a failure's cause is read off
    // its text.
    const UploadFailureCauses* causes = nullptr;

    UploadQueueState of(const VideoTaskList& tasks) const;
    // One task as the uploads list shows it.
    static UploadItem item(const StoredVideoTask& task, const UploadFailureCauses* causes = nullptr);
};

} // namespace korvane
