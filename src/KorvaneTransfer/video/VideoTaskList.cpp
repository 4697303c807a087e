/*
 * Keeps the tasks of all accounts in one vector and answers questions by scanning it in order,
 * with the account and batch ids as filters. The questions about the current batch, such as what
 * runs next or how many bytes have gone, are all built on batch(). Without an account the filtered
 * lookups find nothing and the removals change nothing. Lookups return pointers into the vector,
 * so appending, replacing or removing can leave earlier ones dangling.
 */
#include "KorvaneTransfer/video/VideoTaskList.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <algorithm>

namespace korvane {

void VideoTaskList::append(const std::vector<StoredVideoTask>& tasks) {
    tasks_.insert(tasks_.end(), tasks.begin(), tasks.end());
}

StoredVideoTask* VideoTaskList::find(const std::string& id) {
    for (StoredVideoTask& task : tasks_) {
        if (task.id == id) {
            return &task;
        }
    }
    return nullptr;
}

StoredVideoTask* VideoTaskList::findForAccount(const std::string& id) {
    if (!accountId_) {
        return nullptr;
    }
    for (StoredVideoTask& task : tasks_) {
        // A task with this id under another account is passed over and the search goes on.
        if (task.id == id && task.accountId == *accountId_) {
            return &task;
        }
    }
    return nullptr;
}

std::vector<const StoredVideoTask*> VideoTaskList::accountTasks() const {
    std::vector<const StoredVideoTask*> mine;
    if (accountId_) {
        for (const StoredVideoTask& task : tasks_) {
            if (task.accountId == *accountId_) {
                mine.push_back(&task);
            }
        }
    }
    return mine;
}

std::map<std::string, std::string> VideoTaskList::localPaths(const std::vector<std::string>& ids) const {
    std::map<std::string, std::string> paths;
    for (const StoredVideoTask* task : accountTasks()) {
        if (std::find(ids.begin(), ids.end(), task->id) != ids.end()) {
            paths.emplace(task->id, task->path);
        }
    }
    return paths;
}

std::vector<StoredVideoTask*> VideoTaskList::batch() {
    std::vector<StoredVideoTask*> batch;
    if (!accountId_ || !batchId_) {
        return batch;
    }
    for (StoredVideoTask& task : tasks_) {
        // Both ids have to match, because setAccount() leaves batchId_ untouched and it may still
        // name a batch of the previous account.
        if (task.batchId == *batchId_ && task.accountId == *accountId_) {
            batch.push_back(&task);
        }
    }
    return batch;
}

std::vector<const StoredVideoTask*> VideoTaskList::batch() const {
    std::vector<const StoredVideoTask*> batch;
    // The cast lets both overloads share one filter; the tasks are not modified and go out as
    // const pointers.
    for (StoredVideoTask* task : const_cast<VideoTaskList*>(this)->batch()) {
        batch.push_back(task);
    }
    return batch;
}

bool VideoTaskList::hasOpenTasks() const {
    const auto tasks = batch();
    return std::any_of(tasks.begin(), tasks.end(), [](const StoredVideoTask* task) {
        return unfinishedStatuses().contains(task->status);
    });
}

std::optional<std::string> VideoTaskList::nextQueued() const {
    for (const StoredVideoTask* task : batch()) {
        if (task->status == UploadItemStatus::queued) {
            return task->id;
        }
    }
    return std::nullopt;
}

std::int64_t VideoTaskList::batchTransferredBytes() const {
    std::int64_t bytes = 0;
    for (const StoredVideoTask* task : batch()) {
        if (task->status == UploadItemStatus::success) {
            // A success counts with its full size whatever its transferredBytes says. One sent
            // file of 100 bytes and one uploading with 30 of 80 sent give 130; a failed or queued
            // task adds nothing.
            bytes += task->size;
        } else if (task->status == UploadItemStatus::uploading) {
            bytes += task->transferredBytes;
        }
    }
    return bytes;
}

UploadRemoveCounts VideoTaskList::remove(const std::vector<std::string>& ids,
                                         const std::function<bool(const std::string&)>& isActive) {
    UploadRemoveCounts counts;
    if (!accountId_) {
        return counts;
    }
    // Kept tasks move to a new vector in their old order, so from here on pointers handed out
    // earlier are invalid even if nothing ends up removed.
    std::vector<StoredVideoTask> kept;
    kept.reserve(tasks_.size());
    for (StoredVideoTask& task : tasks_) {
        // Tasks of other accounts and tasks not asked for stay without being counted, and an id
        // that matches no task shows up in neither count.
        if (task.accountId != *accountId_ || std::find(ids.begin(), ids.end(), task.id) == ids.end()) {
            kept.push_back(std::move(task));
        } else if (task.status == UploadItemStatus::uploading || isActive(task.id)) {
            ++counts.skipped;
            kept.push_back(std::move(task));
        } else {
            ++counts.removed;
        }
    }
    tasks_ = std::move(kept);
    return counts;
}

bool VideoTaskList::removeWhere(const std::function<bool(const StoredVideoTask&)>& shouldGo) {
    if (!accountId_) {
        return false;
    }
    const std::size_t before = tasks_.size();
    std::erase_if(
        tasks_, [&](const StoredVideoTask& task) { return task.accountId == *accountId_ && shouldGo(task); });
    return tasks_.size() != before;
}

void VideoTaskList::chooseRestoredBatch() {
    const std::vector<const StoredVideoTask*> mine = accountTasks();
    const StoredVideoTask* last = nullptr;
    for (const StoredVideoTask* task : mine) {
        // There is no early exit because the last match in list order wins: with an interrupted
        // task in batch A, then a failed one in B, then a success in C, the choice is B.
        if (unfinishedStatuses().contains(task->status) || task->status == UploadItemStatus::failed) {
            last = task;
        }
    }
    if (!last && !mine.empty()) {
        last = mine.back();
    }
    batchId_ = last ? std::optional<std::string>(last->batchId) : std::nullopt;
}

} // namespace korvane
