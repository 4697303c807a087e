#include "KorvaneTransfer/photos/PhotoReplacement.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"

namespace korvane {

std::set<std::string> PhotoReplacement::setAside(const PhotoTaskQueue& tasks,
                                                 const std::set<std::string>& replacing,
                                                 const std::string& accountId, const IsRunning& isRunning) {
    std::set<std::string> aside;
    for (const auto& task : tasks)
        if (replacing.contains(task.id()) && task.accountId() == accountId &&
            task.status() != UploadItemStatus::uploading && !isRunning(task.id()))
            aside.insert(task.id());
    return aside;
}

std::size_t PhotoReplacement::drop(PhotoTaskQueue& tasks, const std::set<std::string>& setAside,
                                   const std::vector<std::string>& addedIds, const IsRunning& isRunning) {
    if (setAside.empty())
        return 0;
    std::set<std::string> queuedAgain;
    for (const auto& id : addedIds)
        if (const auto* found = tasks.find(id); found && unfinishedStatuses().contains(found->status()))
            queuedAgain.insert(found->canonicalPath());
    return tasks.removeIf([&](const StoredUploadTask& task) {
        return setAside.contains(task.id()) && queuedAgain.contains(task.canonicalPath()) &&
               task.status() != UploadItemStatus::uploading && !isRunning(task.id());
    });
}

} // namespace korvane
