#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadSkipReason.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"
#include "KorvaneTransfer/video/VideoQueueListeners.h"
#include "KorvaneTransfer/video/VideoTaskList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One add of videos to the current batch: each path is looked at on disk, the new tasks join the
// list, each ready one is probed (a few at a time), those the batch holds twice are skipped, and
// the service is asked which it holds already and how much storage is left. It works on its
// queue's list and listeners on the queue's strand, and leaves the queue's phase to the queue.
class VideoAddReview {
public:
    struct Queue {
        VideoTaskList& tasks;
        const VideoQueueListeners& listeners;
        const VideoQueueDependencies& dependencies;
        // Tells the queue's listeners its state as it is now.
        std::function<void()> publish;
        std::function<std::string()> now;
        // The service's progress on the duplicate check; it may come from any thread.
        VideoQueueDependencies::Progress preflightProgress;
    };

    explicit VideoAddReview(Queue queue)
        : queue_(std::move(queue)) {}

    // Adds `paths` to batch `batchId` of `accountId` and reviews them. Answers why the batch
    // cannot go when the account's storage is short of what it still has to send, with
    // `reservedBytes` (what the other half will send) counted in; none otherwise.
    Async<std::optional<std::string>> run(std::vector<std::string> paths, std::string batchId,
                                          std::string accountId,
                                          std::function<Async<std::int64_t>()> reservedBytes);

    // What the batch still has to send: its ready, queued, failed and interrupted videos.
    static std::int64_t bytesToSend(const std::vector<const StoredVideoTask*>& batch);
    // Why a batch that needs `needed` bytes cannot go with `remaining` left, in `words`; none when
    // they fit.
    static std::optional<std::string> storageNote(std::int64_t needed, std::int64_t remaining,
                                                  const UploadWording& words);

private:
    void skip(StoredVideoTask& task, UploadSkipReason reason, std::string text) const;
    Async<void> probe(const std::vector<std::pair<std::string, std::string>>& toProbe);
    // The added tasks still ready, in the order they were added.
    std::vector<StoredVideoTask*> stillReady(const std::vector<std::string>& addedIds);

    Queue queue_;
};

} // namespace korvane
