#pragma once

#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <string>
#include <vector>

namespace korvane {

// The queue after a restart. A task the last quit cut off (queued or uploading when the file was
// last written, or interrupted by the quit itself) comes back interrupted under the words of an
// interruption at close (`closedText`) and is never started again by itself; the hub offers to
// resume the ones of the restored batch.
struct VideoQueueRestore {
    // The tasks of `batch` the last quit cut off; none for a queue the user had paused.
    static int interruptedByQuit(const std::vector<const StoredVideoTask*>& batch, bool paused,
                                 const std::string& closedText);
};

} // namespace korvane
