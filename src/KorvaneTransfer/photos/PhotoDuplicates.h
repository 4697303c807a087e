#pragma once

#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The review's rules on files queued twice. The entries an add replaces (`setAside`) are not in
// the way of their own files, nor are cancelled or skipped entries.
class PhotoDuplicates {
public:
    // Skips each ready file of `added` whose real path the account has queued already, or that
    // came earlier in `added` itself; `words` words why.
    static void skipQueuedPaths(std::vector<StoredUploadTask>& added, std::span<const StoredUploadTask> queue,
                                const std::string& accountId, const std::set<std::string>& setAside,
                                const std::string& now, const UploadWording& words);
    // Skips each ready photo of the batch whose name and capture time an earlier one of the batch
    // has: the same photo copied to two places.
    static void skipSameCapture(std::span<StoredUploadTask> tasks,
                                const std::function<bool(const StoredUploadTask&)>& inBatch,
                                const std::set<std::string>& setAside, const std::string& now,
                                const UploadWording& words);
};

} // namespace korvane
