#pragma once

#include "KorvaneHome/upload/StoredUploadTask.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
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
// drops one that was (this process removed it). The index holds only places and reads each id
// off its task, so the queued ids are known through it; only the removed ones are kept apart.
class PhotoTaskQueue {
public:
    using Tasks = std::vector<StoredUploadTask>;

    PhotoTaskQueue() = default;
    // The index reads the ids of this queue's own tasks: a queue taken over is indexed again, and
    // its shape differs from what either read before.
    PhotoTaskQueue(PhotoTaskQueue&& other) { *this = std::move(other); }
    PhotoTaskQueue& operator=(PhotoTaskQueue&& other);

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
    // next changes. A review asks for its tasks one after another in queue order, many times
    // over: the place after the last one found is tried before the index.
    StoredUploadTask* find(const std::string& id);
    const StoredUploadTask* find(const std::string& id) const;
    bool contains(std::string_view id) const { return placeOf(id) >= 0; }
    // Changes whenever tasks are added or removed or the queue is restored: where a task lies
    // holds while it reads the same.
    std::uint64_t shape() const { return shape_; }
    // Whether the id was ever in the queue since it was restored.
    bool inKnownIDs(std::string_view id) const { return contains(id) || removedIDs_.contains(id); }

    // Adds the task at the end unless its id is queued already; answers whether it was added.
    bool add(StoredUploadTask&& task);
    // Adds the tasks at the end in their order, but those whose id is queued already or came
    // earlier among them; answers how many were added. An empty queue takes the list as it is.
    std::size_t add(std::vector<StoredUploadTask> tasks);
    // Removes the task with the id; answers whether one was queued.
    bool remove(const std::string& id);
    // Removes the tasks `picked` chooses; answers how many.
    std::size_t removeIf(const std::function<bool(const StoredUploadTask&)>& picked);
    // Takes the stored queue in place of this one. With `keepCurrent`, the tasks queued now whose
    // ids the stored queue lacks stay after it (they are newer than anything stored).
    void restore(Tasks stored, bool keepCurrent);

private:
    void reindex();

    // The places of the first task of each id, in a table of slots probed one after another: a
    // node per task in a hashed set was 100,000 allocations for a large add, one after another on
    // the manager's strand while the workers allocate beside it. A slot keeps its id's hash, so
    // the table grows without reading an id again, and a probe reads a task only when the hashes
    // agree. Places are only ever added, or the whole table made again, so no slot is emptied.
    struct Slot {
        std::uint32_t place = 0; // the task's place plus one; 0 for an empty slot
        std::uint32_t hash = 0;
    };
    static std::uint32_t hashOf(std::string_view id) noexcept;
    // The place of the first task with the id, or -1.
    std::ptrdiff_t placeOf(std::string_view id) const;
    // Indexes the task at `place` unless its id is indexed already; answers whether it was.
    bool index(std::size_t place);
    // Makes the table large enough for `count` places.
    void makeRoomFor(std::size_t count);
    void clearIndex();

    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const noexcept {
            return std::hash<std::string_view>{}(id);
        }
    };

    Tasks tasks_;
    // A power of two in size, at most half full, or empty.
    std::vector<Slot> slots_;
    std::size_t indexed_ = 0;
    // The ids removed since the queue was restored; looked up by the ids read off stored tasks
    // without a copy of each.
    std::unordered_set<std::string, IdHash, std::equal_to<>> removedIDs_;
    std::uint64_t shape_ = 0;
    // Where the next lookup looks first: the place after the last one found.
    std::size_t next_ = 0;
    // Some id is queued twice: only the index tells which is the first of them.
    bool repeated_ = false;
};

} // namespace korvane
