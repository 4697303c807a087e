#include "KorvaneTransfer/photos/PhotoDuplicates.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"

namespace korvane {

void PhotoDuplicates::skipQueuedPaths(std::vector<StoredUploadTask>& added,
                                      std::span<const StoredUploadTask> queue, const std::string& accountId,
                                      const std::set<std::string>& setAside, const std::string& now) {
    std::set<std::string> queuedPaths;
    for (const auto& task : queue)
        if (task.accountId() == accountId && !excludedStatuses().contains(task.status()) &&
            !setAside.contains(task.id()))
            queuedPaths.insert(task.canonicalPath());
    for (auto& task : added) {
        if (task.status() != UploadItemStatus::ready)
            continue;
        if (!queuedPaths.insert(task.canonicalPath()).second) {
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
    std::set<std::string> claimed;
    for (auto& task : tasks) {
        if (!inBatch(task) || excludedStatuses().contains(task.status()) || setAside.contains(task.id()))
            continue;
        const auto* captured = task.raw.value("capturedAt");
        if (!captured || !captured->stringValue())
            continue;
        std::string key = task.name();
        key.push_back('\0');
        key += *captured->stringValue();
        if (claimed.insert(key).second)
            continue;
        if (task.status() == UploadItemStatus::ready) {
            task.setStatus(UploadItemStatus::skipped);
            task.setError("This photo is already in the upload queue (same filename and capture time).");
            task.setFinishedAt(now);
        }
    }
}

} // namespace korvane
