/*
 * Counts the tasks of a restored batch that are interrupted under exactly the closing text, so one
 * interrupted with any other message, or with none, is left out.
 */
#include "KorvaneTransfer/video/VideoQueueRestore.h"

#include <algorithm>

namespace korvane {

int VideoQueueRestore::interruptedByQuit(const std::vector<const StoredVideoTask*>& batch, bool paused,
                                         const std::string& closedText) {
    if (paused) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(batch.begin(), batch.end(), [&closedText](const StoredVideoTask* task) {
            return task->status == UploadItemStatus::interrupted && task->error == closedText;
        }));
}

} // namespace korvane
