/*
 * Chooses the next photo to send and keeps the table of transfers under way. Both forms of next
 * compare the transfers holding a slot with the limit, then share one scan for the first queued
 * task that is free to go. Neither marks what it returns: until the owner changes the task's
 * status or reports the transfer as started, a second call can return the same task.
 */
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

namespace {

// Places is either AllPlaces or the owner's set of places, so both forms of next follow the same
// rules. A handed-over transfer is still in `running`, so its path counts as busy here although
// its slot is free. A running id that `find` doesn't know adds no path.
template <class Places>
StoredUploadTask* firstFree(const std::map<std::string, Task<void>>& running,
                            std::span<StoredUploadTask> tasks, const Places& places,
                            const std::function<bool(const StoredUploadTask&)>& inBatch,
                            const std::function<const StoredUploadTask*(const std::string&)>& find) {
    std::set<std::string> busyPaths;
    for (const auto& [id, transfer] : running) {
        if (const auto* found = find(id)) {
            busyPaths.insert(PhotoTransferSlots::remotePathOf(*found));
        }
    }
    // The status first: it rules out the delivered files without a copy of any text.
    for (std::size_t at : places) {
        // A place past the end of the span is passed over, so a set that outlived a removal can't
        // read beyond the tasks.
        if (at >= tasks.size()) {
            continue;
        }
        auto& task = tasks[at];
        if (task.status() == UploadItemStatus::queued && inBatch(task) &&
            !running.contains(std::string(task.idView())) &&
            !busyPaths.contains(PhotoTransferSlots::remotePathOf(task))) {
            return &task;
        }
    }
    return nullptr;
}

// Every place of the tasks, in order.
struct AllPlaces {
    std::size_t count;
    struct Iterator {
        std::size_t at;
        std::size_t operator*() const { return at; }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {0}; }
    Iterator end() const { return {count}; }
};

} // namespace

StoredUploadTask*
PhotoTransferSlots::next(std::span<StoredUploadTask> tasks,
                         const std::function<bool(const StoredUploadTask&)>& inBatch,
                         const std::function<const StoredUploadTask*(const std::string&)>& find) const {
    // With a limit of 2, two running transfers and one of them handed over, sending() is 2 - 1 =
    // 1, so one more may start.
    if (sending() >= limit_) {
        return nullptr;
    }
    return firstFree(running_, tasks, AllPlaces{tasks.size()}, inBatch, find);
}

StoredUploadTask*
PhotoTransferSlots::next(std::span<StoredUploadTask> tasks, const std::set<std::size_t>& queued,
                         const std::function<bool(const StoredUploadTask&)>& inBatch,
                         const std::function<const StoredUploadTask*(const std::string&)>& find) const {
    if (sending() >= limit_) {
        return nullptr;
    }
    return firstFree(running_, tasks, queued, inBatch, find);
}

std::optional<Task<void>> PhotoTransferSlots::take(const std::string& id) {
    auto running = running_.find(id);
    if (running == running_.end()) {
        return std::nullopt;
    }
    // Moved out first, because erasing the entry destroys the task it holds. The id leaves both
    // containers together: sending() subtracts their sizes and relies on each handed-over id also
    // being a running one.
    Task<void> task = std::move(running->second);
    running_.erase(running);
    handedOver_.erase(id);
    return task;
}

void PhotoTransferSlots::cancel(const std::string& id) {
    if (auto running = running_.find(id); running != running_.end()) {
        // The entry stays in the table, so the slot and the remote path remain taken until ended()
        // or take() removes it.
        running->second.cancel();
    }
}

void PhotoTransferSlots::cancelAll() {
    for (auto& [id, running] : running_) {
        running.cancel();
    }
}

bool PhotoTransferSlots::isCurrentAttempt(const std::string& id, int attempt) const {
    // An id with no attempt on record matches nothing. After two calls of beginAttempt the current
    // number is 2, so progress reported for attempt 1 is refused.
    auto current = attempts_.find(id);
    return current != attempts_.end() && current->second == attempt;
}

} // namespace korvane
