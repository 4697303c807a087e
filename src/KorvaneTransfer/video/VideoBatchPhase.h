#pragma once

#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <optional>
#include <vector>

namespace korvane {

// The phase of a video batch that nothing is sending, read from its tasks alone: paused while a
// task waits interrupted, in review while one is ready, otherwise completed.
struct VideoBatchPhase {
    using Batch = std::vector<const StoredVideoTask*>;

    // After a restore or a change of account; idle without tasks.
    static UploadPhase restored(const Batch& batch);
    // When the run ends; none while a task is still queued or uploading, or without tasks.
    static std::optional<UploadPhase> settled(const Batch& batch);
};

} // namespace korvane
