/*
 * Recognises repeated videos in two independent ways. The path check keeps a map that grows with
 * each new path, so the first file to ask is let in and later ones with that path are skipped. The
 * name and size check is static and builds its set anew from the batch on each call.
 */
#include "KorvaneTransfer/video/VideoDuplicateIndex.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <set>

namespace korvane {

namespace {

// The NUL cannot occur in a file name, so "a1" of size 2 and "a" of size 12 get different keys.
std::string nameSizeKey(const StoredVideoTask& task) {
    return task.name + std::string(1, '\0') + std::to_string(task.size);
}

} // namespace

VideoDuplicateIndex::VideoDuplicateIndex(const std::vector<StoredVideoTask>& tasks,
                                         const std::string& accountId, UploadWording words)
    : words_(std::move(words)) {
    for (const StoredVideoTask& task : tasks) {
        if (task.accountId == accountId && !excludedStatuses().contains(task.status)) {
            // If several tasks share a path, the last in the list decides the wording.
            uploadedByPath_[task.realPath] = task.status == UploadItemStatus::success;
        }
    }
}

std::optional<VideoDuplicateIndex::Skip> VideoDuplicateIndex::checkPath(const std::string& realPath) {
    const auto earlier = uploadedByPath_.find(realPath);
    if (earlier == uploadedByPath_.end()) {
        uploadedByPath_.emplace(realPath, false);
        return std::nullopt;
    }
    if (earlier->second) {
        return Skip{UploadSkipReason::duplicate,
                    words_(UploadNote{.kind = UploadNoteKind::videoSentFromHere})};
    }
    return Skip{UploadSkipReason::queued, words_(UploadNote{.kind = UploadNoteKind::videoQueuedHere})};
}

std::vector<StoredVideoTask*>
VideoDuplicateIndex::sameNameAndSize(const std::vector<const StoredVideoTask*>& batch,
                                     const std::vector<std::string>& addedIds,
                                     const std::vector<StoredVideoTask*>& candidates) {
    const std::set<std::string> added(addedIds.begin(), addedIds.end());
    std::set<std::string> keys;
    for (const StoredVideoTask* task : batch) {
        if (!added.contains(task->id) && !excludedStatuses().contains(task->status)) {
            keys.insert(nameSizeKey(*task));
        }
    }
    std::vector<StoredVideoTask*> same;
    for (StoredVideoTask* task : candidates) {
        // insert() reports false for a key already there, so of three equal candidates the first
        // stays and the other two are returned.
        if (!keys.insert(nameSizeKey(*task)).second) {
            same.push_back(task);
        }
    }
    return same;
}

} // namespace korvane
