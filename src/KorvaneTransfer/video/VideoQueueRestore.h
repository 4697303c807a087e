#pragma once

#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <string_view>
#include <vector>

namespace korvane {

// The queue after a restart. A task the last quit cut off (queued or uploading when the file was
// last written, or interrupted by the quit itself) comes back interrupted under `closedText` and is
// never started again by itself; the hub offers to resume the ones of the restored batch.
struct VideoQueueRestore {
    static constexpr std::string_view closedText =
        "Interrupted when Korvane closed. Retry to upload it again.";

    // The tasks of `batch` the last quit cut off; none for a queue the user had paused.
    static int interruptedByQuit(const std::vector<const StoredVideoTask*>& batch, bool paused);
};

} // namespace korvane
