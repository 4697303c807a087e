#include "KorvaneTransfer/photos/PhotoTransferSlots.h"

#include <algorithm>
#include <set>

namespace korvane {

PhotoTransferSlots::PhotoTransferSlots(int limit)
    : limit_(std::clamp(limit, fewest, most)) {}

std::string PhotoTransferSlots::remotePathOf(const StoredUploadTask& task) {
    return "/" + task.name();
}

int PhotoTransferSlots::setLimit(int wanted) {
    limit_ = std::clamp(wanted, fewest, most);
    return limit_;
}

StoredUploadTask*
PhotoTransferSlots::next(std::span<StoredUploadTask> tasks,
                         const std::function<bool(const StoredUploadTask&)>& inBatch,
                         const std::function<const StoredUploadTask*(const std::string&)>& find) const {
    if (int(running_.size()) >= limit_)
        return nullptr;
    std::set<std::string> busyPaths;
    for (const auto& [id, running] : running_)
        if (const auto* found = find(id))
            busyPaths.insert(remotePathOf(*found));
    // The status first: it rules out the delivered files without a copy of any text.
    for (auto& task : tasks)
        if (task.status() == UploadItemStatus::queued && inBatch(task) &&
            !running_.contains(std::string(task.idView())) && !busyPaths.contains(remotePathOf(task)))
            return &task;
    return nullptr;
}

void PhotoTransferSlots::cancel(const std::string& id) {
    if (auto running = running_.find(id); running != running_.end())
        running->second.cancel();
}

void PhotoTransferSlots::cancelAll() {
    for (auto& [id, running] : running_)
        running.cancel();
}

bool PhotoTransferSlots::isCurrentAttempt(const std::string& id, int attempt) const {
    auto current = attempts_.find(id);
    return current != attempts_.end() && current->second == attempt;
}

} // namespace korvane
