#pragma once

#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadSkipReason.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Which added videos the queue already holds. A file's identity within the queue is its resolved
// path, among the account's tasks that were not cancelled or skipped: whether the task there
// succeeded decides the wording of the skip. Within the batch, a second file of the same name and
// size is taken for the same video too.
class VideoDuplicateIndex {
public:
    struct Skip {
        UploadSkipReason reason;
        std::string text;

        bool operator==(const Skip&) const = default;
    };

    VideoDuplicateIndex(const std::vector<StoredVideoTask>& tasks, const std::string& accountId,
                        UploadWording words);

    // For an added file: nothing when the queue does not hold it yet (from now on it does), or
    // else the skip, in the index's words.
    std::optional<Skip> checkPath(const std::string& realPath);

    // The candidates whose file name and size a task of `batch` (not one of `addedIds`, not
    // cancelled or skipped) or an earlier candidate already has.
    static std::vector<StoredVideoTask*> sameNameAndSize(const std::vector<const StoredVideoTask*>& batch,
                                                         const std::vector<std::string>& addedIds,
                                                         const std::vector<StoredVideoTask*>& candidates);

private:
    std::map<std::string, bool> uploadedByPath_;
    UploadWording words_;
};

} // namespace korvane
