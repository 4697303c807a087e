/*
 * Decides from a task's status alone which commands apply to it, and changes the task in place.
 * The batch commands dereference each pointer they are given, so a batch must hold no nulls. Tasks
 * that go back in line all pass through requeue().
 */
#include "KorvaneTransfer/video/VideoTaskCommands.h"

namespace korvane {

using enum UploadItemStatus;

void VideoTaskCommands::requeue(StoredVideoTask& task) {
    // Only the traces of the earlier attempt listed here are cleared; the task keeps its id, batch
    // and account, and its place in the list.
    task.status = queued;
    task.progress = 0;
    task.transferredBytes = 0;
    task.error.reset();
    task.finishedAt.reset();
}

bool VideoTaskCommands::cancel(StoredVideoTask& task, const std::string& now) {
    // Cancelling a failed or interrupted task replaces its finish time, keeps its error text and
    // moves it from what isFailed() matches to what isFinished() matches.
    if (task.status != ready && task.status != queued && task.status != failed &&
        task.status != interrupted) {
        return false;
    }
    task.status = cancelled;
    task.finishedAt = now;
    return true;
}

bool VideoTaskCommands::canRetry(const StoredVideoTask& task) {
    // Wider than isFailed() by the cancelled tasks, which requeueFailed() therefore leaves alone.
    return task.status == failed || task.status == cancelled || task.status == interrupted;
}

bool VideoTaskCommands::requeueFailed(const Batch& batch) {
    bool any = false;
    for (StoredVideoTask* task : batch) {
        if (isFailed(*task)) {
            requeue(*task);
            any = true;
        }
    }
    return any;
}

void VideoTaskCommands::requeueInterrupted(const Batch& batch) {
    for (StoredVideoTask* task : batch) {
        if (task->status == interrupted) {
            requeue(*task);
        }
    }
}

bool VideoTaskCommands::isFailed(const StoredVideoTask& task) {
    return task.status == failed || task.status == interrupted;
}

bool VideoTaskCommands::isFinished(const StoredVideoTask& task) {
    return task.status == success || task.status == cancelled || task.status == skipped;
}

} // namespace korvane
