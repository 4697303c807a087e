#include "KorvaneTransfer/photos/PhotoDuplicates.h"

#include "KorvaneCore/json/ValueHash.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace korvane {

void PhotoDuplicates::skipQueuedPaths(std::vector<StoredUploadTask>& added,
                                      std::span<const StoredUploadTask> queue, const std::string& accountId,
                                      const std::set<std::string>& setAside, const std::string& now) {
    // Hashed, and the paths read where the tasks hold them: an add of 100,000 photos sorted as
    // many copies of their paths. A path held here belongs to a task that is not changed below.
    std::unordered_set<std::string_view> queuedPaths;
    queuedPaths.reserve(queue.size() + added.size());
    for (const auto& task : queue)
        if (task.accountIdView() == accountId && !excludedStatuses().contains(task.status()) &&
            (setAside.empty() || !setAside.contains(task.id())))
            queuedPaths.insert(task.canonicalPathView());
    for (auto& task : added) {
        if (task.status() != UploadItemStatus::ready)
            continue;
        if (!queuedPaths.insert(task.canonicalPathView()).second) {
            task.setStatus(UploadItemStatus::skipped);
            task.setError("This file is already in the upload queue.");
            task.setFinishedAt(now);
        }
    }
}

void PhotoDuplicates::skipSameCapture(std::span<StoredUploadTask> tasks,
                                      const std::function<bool(const StoredUploadTask&)>& inBatch,
                                      const std::set<std::string>& setAside, const std::string& now) {
    // A photo being sent or already sent claims its name and capture time as well: only a ready
    // one is skipped.
    // The name and time are read where the tasks hold them: a task whose pair is held here is not
    // changed below (only one whose pair was claimed before it is).
    using Claim = std::pair<std::string_view, std::string_view>;
    struct ClaimHash {
        std::size_t operator()(const Claim& claim) const noexcept {
            return hashValues(claim.first, claim.second);
        }
    };
    std::unordered_set<Claim, ClaimHash> claimed;
    claimed.reserve(tasks.size());
    for (auto& task : tasks) {
        if (!inBatch(task) || excludedStatuses().contains(task.status()) ||
            (!setAside.empty() && setAside.contains(task.id())))
            continue;
        const auto captured = task.capturedAtView();
        if (!captured)
            continue;
        if (claimed.insert(Claim{task.nameView(), *captured}).second)
            continue;
        if (task.status() == UploadItemStatus::ready) {
            task.setStatus(UploadItemStatus::skipped);
            task.setError("This photo is already in the upload queue (same filename and capture time).");
            task.setFinishedAt(now);
        }
    }
}

} // namespace korvane
