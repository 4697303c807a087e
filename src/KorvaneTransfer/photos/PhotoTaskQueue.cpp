#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <algorithm>
#include <utility>

namespace korvane {

PhotoTaskQueue& PhotoTaskQueue::operator=(PhotoTaskQueue&& other) {
    if (this == &other)
        return *this;
    positions_.clear();
    tasks_ = std::exchange(other.tasks_, Tasks());
    removedIDs_ = std::move(other.removedIDs_);
    other.removedIDs_.clear();
    shape_ = std::max(shape_, other.shape_);
    reindex();
    other.reindex();
    return *this;
}

StoredUploadTask* PhotoTaskQueue::find(const std::string& id) {
    // A hit reads one task lying next to the last one instead of hashing the id and reading a
    // node and a task from anywhere in memory.
    if (!repeated_ && next_ < tasks_.size() && tasks_[next_].idView() == id)
        return &tasks_[next_++];
    const auto at = positions_.find(id);
    if (at == positions_.end())
        return nullptr;
    next_ = *at + 1;
    return &tasks_[*at];
}

const StoredUploadTask* PhotoTaskQueue::find(const std::string& id) const {
    const auto at = positions_.find(id);
    return at == positions_.end() ? nullptr : &tasks_[*at];
}

bool PhotoTaskQueue::add(StoredUploadTask task) {
    // The index reads the id off the task in its place: it goes there first, and out again when
    // its id is queued already.
    tasks_.push_back(std::move(task));
    if (!positions_.insert(tasks_.size() - 1).second) {
        tasks_.pop_back();
        return false;
    }
    ++shape_;
    return true;
}

void PhotoTaskQueue::reserve(std::size_t more) {
    tasks_.reserve(tasks_.size() + more);
    positions_.reserve(tasks_.size() + more);
}

bool PhotoTaskQueue::remove(const std::string& id) {
    if (!contains(id))
        return false;
    // Every copy: a queue stored by another process may hold an id twice.
    removeIf([&](const StoredUploadTask& task) { return task.idView() == id; });
    return true;
}

std::size_t PhotoTaskQueue::removeIf(const std::function<bool(const StoredUploadTask&)>& picked) {
    const auto removed = std::erase_if(tasks_, [&](const StoredUploadTask& task) {
        if (!picked(task))
            return false;
        removedIDs_.emplace(task.idView());
        return true;
    });
    if (removed > 0)
        reindex();
    return removed;
}

void PhotoTaskQueue::restore(Tasks stored, bool keepCurrent) {
    Tasks current = keepCurrent ? std::move(tasks_) : Tasks{};
    // Nothing is looked up until the index is made again over the stored tasks.
    positions_.clear();
    tasks_ = std::move(stored);
    removedIDs_.clear();
    reindex();
    for (auto& task : current)
        add(std::move(task));
}

// A stored queue may hold an id twice (another process wrote it): a lookup finds the first.
void PhotoTaskQueue::reindex() {
    ++shape_;
    positions_.clear();
    positions_.reserve(tasks_.size());
    repeated_ = false;
    for (std::size_t i = 0; i < tasks_.size(); ++i)
        if (!positions_.insert(i).second)
            repeated_ = true;
}

} // namespace korvane
