#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/PortableUploadState.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/photos/PhotoSaveScheduler.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <chrono>
#include <functional>

namespace korvane {

// The photo queue in upload-state.json: read at a restore, even where a process killed while
// saving left the file's lock behind, and written by a save; and the history a restore lets go
// of. A save's body runs on the caller's strand, under the file's lock.
class PhotoQueueFile {
public:
    // Sets the queue's own fields (paused, known hosts, current batch) on the state being saved.
    using Stamp = std::function<void(PortableUploadState&)>;

    static Async<PortableUploadState> read(const UploadStateStore& store);
    // Answers whether the queue was saved, kept out by another process's lock, or not saved.
    static Async<PhotoSaveScheduler::Outcome> save(const UploadStateStore& store, const PhotoTaskQueue& tasks,
                                                   Stamp stamp, KorvaneLogger& logger);
    // Drops the tasks that ended (sent, cancelled or skipped) more than 30 days before `now`.
    static void pruneHistory(PhotoTaskQueue& tasks, std::chrono::system_clock::time_point now);
};

} // namespace korvane
