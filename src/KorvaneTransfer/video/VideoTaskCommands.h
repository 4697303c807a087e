#pragma once

#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <string>
#include <vector>

namespace korvane {

// What the user's commands do to the video tasks they name, apart from the one being sent (that
// one is the upload slot's to stop): which tasks a cancel, a retry, a resume and the two clears
// take, and how a task is put back in line.
struct VideoTaskCommands {
    using Batch = std::vector<StoredVideoTask*>;

    // Back in line to be sent from its first byte.
    static void requeue(StoredVideoTask& task);
    // Cancels a task still to be sent or one that ended without being sent, finishing it `now`;
    // false for one being sent or one already ended otherwise.
    static bool cancel(StoredVideoTask& task, const std::string& now);
    // Whether a retry takes the task: one failed, cancelled or interrupted.
    static bool canRetry(const StoredVideoTask& task);
    // Requeues every failed or interrupted task of the batch; whether there was one.
    static bool requeueFailed(const Batch& batch);
    // A resume: requeues every interrupted task of the batch.
    static void requeueInterrupted(const Batch& batch);
    // What clearing the failed takes: the failed and the interrupted.
    static bool isFailed(const StoredVideoTask& task);
    // What clearing the finished takes: the sent, the cancelled and the skipped.
    static bool isFinished(const StoredVideoTask& task);
};

} // namespace korvane
