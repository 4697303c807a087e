/*
 * Builds the state shown to listeners from the task list and the queue's flags, and changes
 * neither. An older batch's task gets a row but adds nothing to the counts or bytes, which come
 * from the current batch alone. Phase and byte totals are filled first, because the active flag,
 * the time left and the video half's numbers are worked out from them.
 */
#include "KorvaneTransfer/video/VideoQueueSnapshot.h"

#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <algorithm>

namespace korvane {

UploadItem VideoQueueSnapshot::item(const StoredVideoTask& task, const UploadFailureCauses* causes) {
    UploadItem row;
    row.id = task.id;
    row.batchId = task.batchId;
    row.kind = UploadMediaKind::video;
    row.name = task.name;
    row.size = task.size;
    row.status = task.status;
    row.progress = task.progress;
    row.transferredBytes = task.transferredBytes;
    row.error = task.error;
    row.cause = causes ? causes->causeOf(task.id, task.error) : UploadFailureText::causeOf(task.error);
    row.videoId = task.videoId;
    row.stage = task.stage;
    row.skipReason = task.skipReason;
    row.video = task.video;
    row.missing = task.missing.value_or(false);
    row.addedAt = task.addedAt;
    row.finishedAt = task.finishedAt;
    return row;
}

UploadQueueState VideoQueueSnapshot::of(const VideoTaskList& tasks) const {
    UploadQueueState state;
    for (const StoredVideoTask* task : tasks.accountTasks()) {
        state.items.push_back(item(*task, causes));
    }
    const auto batch = tasks.batch();
    for (UploadItemStatus status : allCases<UploadItemStatus>()) {
        state.counts.setCount(status, static_cast<int>(std::count_if(batch.begin(), batch.end(),
                                                                     [status](const StoredVideoTask* task) {
                                                                         return task->status == status;
                                                                     })));
    }
    int files = 0;
    for (const StoredVideoTask* task : batch) {
        // An excluded task stays in the counts above but adds no file and no bytes. Of three
        // 100-byte tasks, one excluded and one successful, the state shows two files, 200 bytes in
        // total and 100 completed.
        if (excludedStatuses().contains(task->status)) {
            continue;
        }
        ++files;
        state.totalBytes += task->size;
        if (task->status == UploadItemStatus::success) {
            state.completedBytes += task->size;
        }
    }
    state.transferredBytes = tasks.batchTransferredBytes();
    if (!batch.empty()) {
        state.currentBatchId = tasks.batchId();
        state.phase = phase;
    }
    // With an empty batch this is worked out from the state's default phase, not from the queue's.
    state.active = state.phase == UploadPhase::connecting || state.phase == UploadPhase::running ||
                   state.phase == UploadPhase::pausing;
    state.paused = paused;
    state.reviewing = reviewing;
    state.message = message;
    state.bytesPerSecond = bytesPerSecond;
    state.etaSeconds = estimateSecondsLeft(state.totalBytes, state.transferredBytes, state.bytesPerSecond);
    state.photo = {0, 0};
    state.video = {files, state.totalBytes};
    return state;
}

} // namespace korvane
