#pragma once

#include "KorvaneHome/upload/StoredUploadTask.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvane {

// The photo queue of every account: the tasks in queue order, an index from each id to where its
// task lies, and the ids this process has known. Every transfer event looks its task up, so a
// lookup goes through the index; the index follows every change of the queue's shape, which only
// this class makes. A task whose id is queued is not added again.
//
// The ids known are those of the queue as restored and of every task added since, removed ones
// included: a save keeps a stored task whose id was never known (another process added it) and
// drops one that was (this process removed it).
class PhotoTaskQueue {
public:
    using Tasks = std::vector<StoredUploadTask>;

    std::size_t size() const { return tasks_.size(); }
    bool empty() const { return tasks_.empty(); }
    // In queue order. A task may be changed in place, but never its id.
    Tasks::iterator begin() { return tasks_.begin(); }
    Tasks::iterator end() { return tasks_.end(); }
    Tasks::const_iterator begin() const { return tasks_.begin(); }
    Tasks::const_iterator end() const { return tasks_.end(); }
    // The tasks to change in place, in queue order.
    std::span<StoredUploadTask> items() { return tasks_; }
    const Tasks& tasks() const { return tasks_; }

    // The queued task with the id; none when it is not queued. Valid until the queue's shape
    // next changes.
    StoredUploadTask* find(const std::string& id);
    const StoredUploadTask* find(const std::string& id) const;
    bool contains(const std::string& id) const { return positions_.contains(id); }
    // Changes whenever tasks are added or removed or the queue is restored: where a task lies
    // holds while it reads the same.
    std::uint64_t shape() const { return shape_; }
    // Whether the id was ever in the queue since it was restored.
    bool isKnown(std::string_view id) const { return knownIDs_.contains(id); }

    // Adds the task at the end unless its id is queued already; answers whether it was added.
    bool add(StoredUploadTask task);
    // Removes the task with the id; answers whether one was queued.
    bool remove(const std::string& id);
    // Removes the tasks `picked` chooses; answers how many.
    std::size_t removeIf(const std::function<bool(const StoredUploadTask&)>& picked);
    // Takes the stored queue in place of this one. With `keepCurrent`, the tasks queued now whose
    // ids the stored queue lacks stay after it (they are newer than anything stored).
    void restore(Tasks stored, bool keepCurrent);

private:
    void reindex();

    Tasks tasks_;
    std::unordered_map<std::string, std::size_t> positions_;
    // Looked up by the ids read off stored tasks without a copy of each.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const noexcept {
            return std::hash<std::string_view>{}(id);
        }
    };
    // Hashed: an add of 100,000 photos put each id into a sorted set on the manager's strand.
    std::unordered_set<std::string, IdHash, std::equal_to<>> knownIDs_;
    std::uint64_t shape_ = 0;
};

} // namespace korvane
