#pragma once

#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The video queue's tasks of every account on this computer, in run and display order, and which
// of them the queue acts on: the signed-in account's, and of those the current batch. Tasks of
// other accounts are kept as they are, never shown, removed or run. Touched on its owner's strand
// only; the pointers it hands out hold until the list next changes.
class VideoTaskList {
public:
    const std::vector<StoredVideoTask>& all() const noexcept { return tasks_; }
    std::vector<StoredVideoTask>& all() noexcept { return tasks_; }
    void replace(std::vector<StoredVideoTask> tasks) { tasks_ = std::move(tasks); }
    void append(const std::vector<StoredVideoTask>& tasks);

    const std::optional<std::string>& accountId() const noexcept { return accountId_; }
    void setAccount(std::optional<std::string> id) { accountId_ = std::move(id); }
    const std::optional<std::string>& batchId() const noexcept { return batchId_; }
    void setBatch(std::optional<std::string> id) { batchId_ = std::move(id); }

    // Any account's task.
    StoredVideoTask* find(const std::string& id);
    // The signed-in account's task.
    StoredVideoTask* findForAccount(const std::string& id);
    std::vector<const StoredVideoTask*> accountTasks() const;
    // The signed-in account's paths of the tasks among `ids`.
    std::map<std::string, std::string> localPaths(const std::vector<std::string>& ids) const;

    // The signed-in account's tasks of the current batch, in order.
    std::vector<StoredVideoTask*> batch();
    std::vector<const StoredVideoTask*> batch() const;
    bool batchIsEmpty() const { return batch().empty(); }
    // Whether the batch has a task not yet ended (ready, queued, uploading, interrupted).
    bool hasOpenTasks() const;
    // The first queued task of the batch.
    std::optional<std::string> nextQueued() const;
    // Bytes sent of the batch: whole files that succeeded and the part sent of the one uploading.
    std::int64_t batchTransferredBytes() const;

    // Takes the signed-in account's tasks among `ids` out, except one uploading or `isActive`.
    UploadRemoveCounts remove(const std::vector<std::string>& ids,
                              const std::function<bool(const std::string&)>& isActive);
    // Takes out the signed-in account's tasks that `shouldGo`; true when one went.
    bool removeWhere(const std::function<bool(const StoredVideoTask&)>& shouldGo);

    // After a restore or a change of account: the current batch is the account's batch of its last
    // task still to do or failed, or else of its last task; none without tasks.
    void chooseRestoredBatch();

private:
    std::vector<StoredVideoTask> tasks_;
    std::optional<std::string> accountId_;
    std::optional<std::string> batchId_;
};

} // namespace korvane
