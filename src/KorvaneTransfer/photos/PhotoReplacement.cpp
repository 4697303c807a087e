/*
 * Works in three steps tied together by a set of entry ids: one picks the earlier entries that may
 * give way, one marks added tasks skipped when such an entry already sent the file, and one
 * removes the entries whose path is queued again. The skipping step looks the entries up by id, so
 * it needs them still in the queue; the removal finds the added tasks there too, so it comes after
 * they have joined it.
 */
#include "KorvaneTransfer/photos/PhotoReplacement.h"

#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace korvane {

std::set<std::string> PhotoReplacement::setAside(const PhotoTaskQueue& tasks,
                                                 const std::set<std::string>& replacing,
                                                 const std::string& accountId, const IsRunning& isRunning) {
    std::set<std::string> aside;
    for (const auto& task : tasks) {
        if (replacing.contains(task.id()) && task.accountId() == accountId &&
            task.status() != UploadItemStatus::uploading && !isRunning(task.id())) {
            aside.insert(task.id());
        }
    }
    return aside;
}

void PhotoReplacement::skipSent(std::vector<StoredUploadTask>& added, const PhotoTaskQueue& tasks,
                                const std::set<std::string>& setAside,
                                const std::set<std::string, std::less<>>& leftToService,
                                const std::string& now, const UploadWording& words) {
    if (setAside.empty()) {
        return;
    }
    // Keyed by path with duplicates kept, since two entries may have sent different contents of
    // one path. The pointers lead into the queue, which must not change while this map is in use.
    std::multimap<std::string_view, const StoredUploadTask*> sent;
    for (const auto& id : setAside) {
        const auto* task = tasks.find(id);
        if (!task || task->status() != UploadItemStatus::success) {
            continue;
        }
        const auto ack = task->ack();
        const auto captured = task->capturedAtView();
        // A transfer acknowledgement with a capture time is left out here; the same
        // acknowledgement with the time absent or empty still counts as sent.
        const bool serviceDecides = ack == UploadAcknowledgement::transfer && captured && !captured->empty();
        if (ack && !serviceDecides) {
            sent.emplace(task->canonicalPathView(), task);
        }
    }
    if (sent.empty()) {
        return;
    }
    for (auto& task : added) {
        if (task.status() != UploadItemStatus::ready || leftToService.contains(task.idView())) {
            continue;
        }
        const auto [first, last] = sent.equal_range(task.canonicalPathView());
        // An unknown path gives an empty range, for which none_of is true, so the task stays
        // ready. So does a file of equal size but another modification time.
        if (std::none_of(first, last, [&](const auto& entry) {
                return entry.second->size() == task.size() && entry.second->mtimeMs() == task.mtimeMs();
            })) {
            continue;
        }
        task.setStatus(UploadItemStatus::skipped);
        task.setError(words(UploadNote{.kind = UploadNoteKind::fileQueued}));
        task.setFinishedAt(now);
    }
}

std::size_t PhotoReplacement::drop(PhotoTaskQueue& tasks, const std::set<std::string>& setAside,
                                   const std::vector<std::string>& addedIds, const IsRunning& isRunning) {
    if (setAside.empty()) {
        return 0;
    }
    std::set<std::string> queuedAgain;
    for (const auto& id : addedIds) {
        if (const auto* found = tasks.find(id); found && unfinishedStatuses().contains(found->status())) {
            queuedAgain.insert(found->canonicalPath());
        }
    }
    return tasks.removeIf([&](const StoredUploadTask& task) {
        // The new task shares the path, so the id test is what spares it. Sending is checked again
        // because an entry may have started since it was set aside.
        return setAside.contains(task.id()) && queuedAgain.contains(task.canonicalPath()) &&
               task.status() != UploadItemStatus::uploading && !isRunning(task.id());
    });
}

} // namespace korvane
