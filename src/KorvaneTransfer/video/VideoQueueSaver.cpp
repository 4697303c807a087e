/*
 * Chains the saves: each takes the handle of the one before, awaits it, then hands its own tasks
 * to the store.
 */
#include "KorvaneTransfer/video/VideoQueueSaver.h"

namespace korvane {

void VideoQueueSaver::save(bool paused, std::vector<StoredVideoTask> tasks) {
    if (work_.isClosed()) {
        return;
    }
    persisting_ = work_.spawn(
        executor_,
        [store = store_, paused, tasks = std::move(tasks), previous = persisting_]() -> Async<void> {
            if (previous) {
                co_await previous;
            }
            co_await store->save(paused, tasks);
        });
}

Async<void> VideoQueueSaver::flush() {
    // Waits on a copy, since a save asked for meanwhile replaces `persisting_`.
    if (Task<void> saving = persisting_) {
        co_await saving;
    }
    co_await store_->flush();
}

Async<void> VideoQueueSaver::shutdown() {
    co_await flush();
    co_await work_.shutdown();
}

} // namespace korvane
