#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/dependencies/UploadIdentityExtractor.h"

#include <functional>
#include <memory>
#include <optional>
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

    // Without an extractor, no file's metadata can be read.
    PhotoCaptureTimes(std::shared_ptr<UploadIdentityExtractor> extractor, std::optional<int> concurrency)
        : extractor_(std::move(extractor))
        , concurrency_(concurrency) {}

    // Reads the capture times of the tasks `ids` names that `find` still finds, and sets or
    // clears each one's. Answers the review's note when some or all could not be read.
    Async<std::optional<std::string>> read(std::vector<std::string> ids, Find find, Progress progress);
    // Whether the task's metadata could not be read, forgetting it: asked once, when it is sent.
    bool takeUnread(const std::string& id) { return unread_.erase(id) > 0; }

private:
    const std::shared_ptr<UploadIdentityExtractor> extractor_;
    const std::optional<int> concurrency_;
    std::unordered_set<std::string> unread_;
};

} // namespace korvane
