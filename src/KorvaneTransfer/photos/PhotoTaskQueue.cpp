#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <algorithm>
#include <utility>

namespace korvane {

PhotoTaskQueue& PhotoTaskQueue::operator=(PhotoTaskQueue&& other) {
    if (this == &other) {
        return *this;
    }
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
    if (!repeated_ && next_ < tasks_.size() && tasks_[next_].idView() == id) {
        return &tasks_[next_++];
    }
    const auto at = placeOf(id);
    if (at < 0) {
        return nullptr;
    }
    next_ = std::size_t(at) + 1;
    return &tasks_[std::size_t(at)];
}

const StoredUploadTask* PhotoTaskQueue::find(const std::string& id) const {
    const auto at = placeOf(id);
    return at < 0 ? nullptr : &tasks_[std::size_t(at)];
}

bool PhotoTaskQueue::add(StoredUploadTask&& task) {
    // The index reads the id off the task in its place: it goes there first, and out again when
    // its id is queued already.
    tasks_.push_back(std::move(task));
    if (!index(tasks_.size() - 1)) {
        tasks_.pop_back();
        return false;
    }
    ++shape_;
    return true;
}

std::size_t PhotoTaskQueue::add(std::vector<StoredUploadTask> tasks) {
    const std::size_t first = tasks_.size();
    // A folder's first add moves none of its tasks: one move each of 100,000 took a tenth of the
    // queueing of a large review.
    if (tasks_.empty()) {
        tasks_.swap(tasks);
    } else {
        tasks_.insert(tasks_.end(), std::make_move_iterator(tasks.begin()),
                      std::make_move_iterator(tasks.end()));
    }
    makeRoomFor(tasks_.size());
    // Each is indexed in its place; one whose id is queued already gives its place to the next.
    std::size_t kept = first;
    for (std::size_t at = first; at < tasks_.size(); ++at) {
        if (kept != at) {
            tasks_[kept] = std::move(tasks_[at]);
        }
        if (index(kept)) {
            ++kept;
        }
    }
    tasks_.erase(tasks_.begin() + std::ptrdiff_t(kept), tasks_.end());
    if (kept > first) {
        ++shape_;
    }
    return kept - first;
}

bool PhotoTaskQueue::remove(const std::string& id) {
    if (!contains(id)) {
        return false;
    }
    // Every copy: a queue stored by another process may hold an id twice.
    removeIf([&](const StoredUploadTask& task) { return task.idView() == id; });
    return true;
}

std::size_t PhotoTaskQueue::removeIf(const std::function<bool(const StoredUploadTask&)>& picked) {
    const auto removed = std::erase_if(tasks_, [&](const StoredUploadTask& task) {
        if (!picked(task)) {
            return false;
        }
        removedIDs_.emplace(task.idView());
        return true;
    });
    if (removed > 0) {
        reindex();
    }
    return removed;
}

void PhotoTaskQueue::restore(Tasks stored, bool keepCurrent) {
    Tasks current = keepCurrent ? std::move(tasks_) : Tasks{};
    // Nothing is looked up until the index is made again over the stored tasks.
    clearIndex();
    tasks_ = std::move(stored);
    removedIDs_.clear();
    reindex();
    for (auto& task : current) {
        add(std::move(task));
    }
}

// A stored queue may hold an id twice (another process wrote it): a lookup finds the first.
void PhotoTaskQueue::reindex() {
    ++shape_;
    clearIndex();
    makeRoomFor(tasks_.size());
    repeated_ = false;
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
        if (!index(i)) {
            repeated_ = true;
        }
    }
}

std::uint32_t PhotoTaskQueue::hashOf(std::string_view id) noexcept {
    const std::size_t hash = std::hash<std::string_view>{}(id);
    return std::uint32_t(hash ^ (hash >> 32));
}

std::ptrdiff_t PhotoTaskQueue::placeOf(std::string_view id) const {
    if (slots_.empty()) {
        return -1;
    }
    const std::uint32_t hash = hashOf(id);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.place == 0) {
            return -1;
        }
        if (slot.hash == hash && tasks_[slot.place - 1].idView() == id) {
            return std::ptrdiff_t(slot.place - 1);
        }
    }
}

bool PhotoTaskQueue::index(std::size_t place) {
    makeRoomFor(indexed_ + 1);
    const std::string_view id = tasks_[place].idView();
    const std::uint32_t hash = hashOf(id);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    for (; slots_[at].place != 0; at = (at + 1) & mask) {
        if (slots_[at].hash == hash && tasks_[slots_[at].place - 1].idView() == id) {
            return false;
        }
    }
    slots_[at] = Slot{std::uint32_t(place + 1), hash};
    ++indexed_;
    return true;
}

void PhotoTaskQueue::makeRoomFor(std::size_t count) {
    if (count == 0) {
        return;
    }
    std::size_t size = slots_.empty() ? 16 : slots_.size();
    while (size < 2 * count) {
        size *= 2;
    }
    if (size == slots_.size()) {
        return;
    }
    std::vector<Slot> slots(size);
    const std::size_t mask = size - 1;
    for (const Slot& slot : slots_) {
        if (slot.place == 0) {
            continue;
        }
        std::size_t at = slot.hash & mask;
        while (slots[at].place != 0) {
            at = (at + 1) & mask;
        }
        slots[at] = slot;
    }
    slots_ = std::move(slots);
}

void PhotoTaskQueue::clearIndex() {
    // The table's room goes with it: a queue of 100,000 tasks emptied keeps none of it.
    slots_ = std::vector<Slot>();
    indexed_ = 0;
}

} // namespace korvane
