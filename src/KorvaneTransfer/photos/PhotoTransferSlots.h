#pragma once

#include "Concurrency/Task.h"
#include "KorvaneHome/upload/StoredUploadTask.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// The transfers of a running photo batch: how many may run at once, which run, and which attempt
// of each is the current one. It starts nothing itself; its owner asks it which task goes next
// and hands it the transfer it started.
class PhotoTransferSlots {
public:
    static constexpr int fewest = 1;
    static constexpr int most = 16;

    explicit PhotoTransferSlots(int limit);

    // Where a task's file goes on the host: two files of one name go to the same place.
    static std::string remotePathOf(const StoredUploadTask& task);

    int limit() const { return limit_; }
    // Sets the limit, kept within fewest..most; returns the limit in force.
    int setLimit(int wanted);

    // The task to start next, when a slot is free: the first queued task of the batch that is not
    // running and whose remote path no running transfer writes (two writes into one remote file
    // would interleave). `find` gives a running transfer's task. A transfer whose photo is handed
    // over (only the server's answers are awaited) leaves its slot to the next but still writes
    // its path.
    StoredUploadTask* next(std::span<StoredUploadTask> tasks,
                           const std::function<bool(const StoredUploadTask&)>& inBatch,
                           const std::function<const StoredUploadTask*(const std::string&)>& find) const;

    // The same, looking only at the tasks at `queued` (places in `tasks`, in queue order): the
    // batch's queued tasks as the owner keeps them.
    StoredUploadTask* next(std::span<StoredUploadTask> tasks, const std::set<std::size_t>& queued,
                           const std::function<bool(const StoredUploadTask&)>& inBatch,
                           const std::function<const StoredUploadTask*(const std::string&)>& find) const;

    void started(const std::string& id, Task<void> transfer) { running_[id] = std::move(transfer); }
    void ended(const std::string& id) {
        running_.erase(id);
        handedOver_.erase(id);
    }
    // Every byte of the running transfer's photo and its close are on their way.
    void handedOver(const std::string& id) {
        if (running_.contains(id)) {
            handedOver_.insert(id);
        }
    }
    bool isHandedOver(const std::string& id) const { return handedOver_.contains(id); }
    // Running transfers that hold a slot.
    int sending() const { return int(running_.size() - handedOver_.size()); }
    // Ends the transfer of `id` and answers its task, which may go on to carry another.
    std::optional<Task<void>> take(const std::string& id);
    bool isRunning(const std::string& id) const { return running_.contains(id); }
    bool isEmpty() const { return running_.empty(); }
    const std::map<std::string, Task<void>>& running() const { return running_; }
    // Cancels the transfer of `id`, when one runs.
    void cancel(const std::string& id);
    void cancelAll();

    // A new attempt of `id` begins; the progress of the attempts before it no longer counts.
    int beginAttempt(const std::string& id) {
        // A photo sent again takes its slot back.
        handedOver_.erase(id);
        return ++attempts_[id];
    }
    bool isCurrentAttempt(const std::string& id, int attempt) const;
    void forgetAttempts(const std::string& id) { attempts_.erase(id); }

private:
    int limit_;
    std::map<std::string, Task<void>> running_;
    std::set<std::string> handedOver_;
    std::map<std::string, int> attempts_;
};

} // namespace korvane
