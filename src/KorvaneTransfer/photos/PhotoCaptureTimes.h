#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Task.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/dependencies/UploadIdentityExtractor.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane {

// The capture times of added photos, read from the files, and the photos whose metadata could
// not be read. A photo without a capture time is sent all the same; the manager asks, when one is
// sent, whether its metadata could not be read, since such a photo without a capture time is not
// recorded in the ledger.
class PhotoCaptureTimes {
public:
    using Find = std::function<StoredUploadTask*(const std::string&)>;
    // How many of the files are read; it may come from any thread.
    using Progress = std::function<void(int completed, int total)>;

    // The files of some tasks being read on the workers: begun before the tasks are queued, so
    // that the reads and the queueing go side by side, and finished once the tasks are queued.
    // One let go of unfinished stops its reads.
    class Reading {
    public:
        Reading() = default;
        Reading(Reading&&) = default;
        Reading& operator=(Reading&&) = default;
        ~Reading() { work_.cancel(); }

    private:
        friend class PhotoCaptureTimes;
        std::vector<std::string> ids_;
        // Shared out of the task: a large folder's answer is taken over, not copied.
        Task<std::shared_ptr<UploadIdentityExtraction>> work_;
    };

    // Without an extractor, no file's metadata can be read.
    PhotoCaptureTimes(std::shared_ptr<UploadIdentityExtractor> extractor, std::optional<int> concurrency)
        : extractor_(std::move(extractor))
        , concurrency_(concurrency) {}

    // Begins reading the capture times of `tasks`, each from its file as the task names it now.
    Reading begin(std::span<const StoredUploadTask* const> tasks, Progress progress);
    // Sets or clears the capture time of each task of `reading` that `find` still finds (the
    // queue may have changed meanwhile). Answers the review's note when some or all could not be
    // read.
    Async<std::optional<UploadNote>> finish(Reading reading, Find find, Progress progress);
    // Whether the task's metadata could not be read, forgetting it: asked once, when it is sent.
    bool takeUnread(const std::string& id) { return unread_.erase(id) > 0; }

private:
    const std::shared_ptr<UploadIdentityExtractor> extractor_;
    const std::optional<int> concurrency_;
    std::unordered_set<std::string> unread_;
};

} // namespace korvane
