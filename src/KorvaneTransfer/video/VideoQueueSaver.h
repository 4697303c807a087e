#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"
#include "KorvaneTransfer/video/VideoQueueStore.h"

#include <memory>
#include <vector>

namespace korvane {

// The video queue's saves: each change hands the whole queue to the store (which debounces the
// write) once the save before it has, so the file never goes back to an older state. The saves are
// the saver's own work: its shutdown waits for them, writes at once and closes, and a save asked
// for after that writes nothing. Called on its owner's strand only.
class VideoQueueSaver {
public:
    // The saves run on `executor`, which must outlive the saver.
    VideoQueueSaver(std::shared_ptr<VideoQueueStore> store, Executor& executor)
        : store_(std::move(store))
        , executor_(executor) {}

    // Records the queue to be saved after the saves asked for before; returns at once.
    void save(bool paused, std::vector<StoredVideoTask> tasks);
    // Waits for the saves asked for so far and writes the newest one now.
    Async<void> flush();
    // The owner's take-down: `flush`, then nothing more is saved.
    Async<void> shutdown();

private:
    const std::shared_ptr<VideoQueueStore> store_;
    Executor& executor_;
    Task<void> persisting_;
    TaskScope work_;
};

} // namespace korvane
