#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <algorithm>

namespace korvane {

StoredUploadTask* PhotoTaskQueue::find(const std::string& id) {
    const auto at = positions_.find(id);
    return at == positions_.end() ? nullptr : &tasks_[at->second];
}

const StoredUploadTask* PhotoTaskQueue::find(const std::string& id) const {
    const auto at = positions_.find(id);
    return at == positions_.end() ? nullptr : &tasks_[at->second];
}

bool PhotoTaskQueue::add(StoredUploadTask task) {
    std::string id = task.id();
    if (!positions_.try_emplace(id, tasks_.size()).second)
        return false;
    knownIDs_.insert(std::move(id));
    tasks_.push_back(std::move(task));
    ++shape_;
    return true;
}

bool PhotoTaskQueue::remove(const std::string& id) {
    if (!contains(id))
        return false;
    // Every copy: a queue stored by another process may hold an id twice.
    removeIf([&](const StoredUploadTask& task) { return task.idView() == id; });
    return true;
}

std::size_t PhotoTaskQueue::removeIf(const std::function<bool(const StoredUploadTask&)>& picked) {
    const auto removed = std::erase_if(tasks_, picked);
    if (removed > 0)
        reindex();
    return removed;
}

void PhotoTaskQueue::restore(Tasks stored, bool keepCurrent) {
    Tasks current = keepCurrent ? std::move(tasks_) : Tasks{};
    tasks_ = std::move(stored);
    knownIDs_.clear();
    for (const auto& task : tasks_)
        knownIDs_.insert(task.id());
    reindex();
    for (auto& task : current)
        add(std::move(task));
}

// A stored queue may hold an id twice (another process wrote it): a lookup finds the first.
void PhotoTaskQueue::reindex() {
    ++shape_;
    positions_.clear();
    positions_.reserve(tasks_.size());
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        positions_.try_emplace(std::string(tasks_[i].idView()), i);
}

} // namespace korvane
