#include "KorvaneTransfer/photos/PhotoDuplicates.h"

#include "KorvaneCore/json/ValueHash.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// Places of tasks by the hash of what they claim, first claim first: sorted, the places of one
// hash lie together in the order the claims are made, where a set of 100,000 claims was as many
// nodes made one at a time on a strand other threads allocate beside.
struct Claimant {
    std::size_t hash;
    std::size_t at;
    bool operator<(const Claimant& other) const {
        return hash != other.hash ? hash < other.hash : at < other.at;
    }
};

// Calls `claimedBefore(at)` for each claimant whose claim an earlier one made; `sameClaim(a, b)`
// tells whether the claimants at two places claim the same.
template <class SameClaim, class ClaimedBefore>
void forEachClaimedBefore(std::vector<Claimant>& claimants, SameClaim sameClaim,
                          ClaimedBefore claimedBefore) {
    std::sort(claimants.begin(), claimants.end());
    // Within one hash, the first claimant of each claim holds it.
    std::vector<std::size_t> holders;
    for (auto group = claimants.begin(); group != claimants.end();) {
        const auto end =
            std::find_if(group, claimants.end(), [&](const Claimant& c) { return c.hash != group->hash; });
        holders.clear();
        for (auto claimant = group; claimant != end; ++claimant) {
            if (std::none_of(holders.begin(), holders.end(),
                             [&](std::size_t holder) { return sameClaim(holder, claimant->at); }))
                holders.push_back(claimant->at);
            else
                claimedBefore(claimant->at);
        }
        group = end;
    }
}

} // namespace

void PhotoDuplicates::skipQueuedPaths(std::vector<StoredUploadTask>& added,
                                      std::span<const StoredUploadTask> queue, const std::string& accountId,
                                      const std::set<std::string>& setAside, const std::string& now) {
    // The paths are read where the tasks hold them: an add of 100,000 photos once sorted as many
    // copies of them. Places below the queue's size are the queue's; a path held there belongs
    // to a task that is not changed below, and an added task changed claims nothing new.
    const auto pathAt = [&](std::size_t at) {
        return at < queue.size() ? queue[at].canonicalPathView()
                                 : added[at - queue.size()].canonicalPathView();
    };
    std::vector<Claimant> claimants;
    claimants.reserve(queue.size() + added.size());
    for (std::size_t at = 0; at < queue.size(); ++at) {
        const auto& task = queue[at];
        if (task.accountIdView() == accountId && !excludedStatuses().contains(task.status()) &&
            (setAside.empty() || !setAside.contains(task.id())))
            claimants.push_back({std::hash<std::string_view>{}(task.canonicalPathView()), at});
    }
    for (std::size_t at = 0; at < added.size(); ++at)
        if (added[at].status() == UploadItemStatus::ready)
            claimants.push_back(
                {std::hash<std::string_view>{}(added[at].canonicalPathView()), queue.size() + at});
    forEachClaimedBefore(
        claimants, [&](std::size_t a, std::size_t b) { return pathAt(a) == pathAt(b); },
        [&](std::size_t at) {
            if (at < queue.size())
                return;
            auto& task = added[at - queue.size()];
            task.setStatus(UploadItemStatus::skipped);
            task.setError("This file is already in the upload queue.");
            task.setFinishedAt(now);
        });
}

void PhotoDuplicates::skipSameCapture(std::span<StoredUploadTask> tasks,
                                      const std::function<bool(const StoredUploadTask&)>& inBatch,
                                      const std::set<std::string>& setAside, const std::string& now) {
    // A photo being sent or already sent claims its name and capture time as well: only a ready
    // one is skipped. The name and time are read where the tasks hold them: a task whose pair is
    // held is not changed below, and one changed claims nothing new.
    const auto claimOf = [&](std::size_t at) {
        return std::pair{tasks[at].nameView(), *tasks[at].capturedAtView()};
    };
    std::vector<Claimant> claimants;
    claimants.reserve(tasks.size());
    for (std::size_t at = 0; at < tasks.size(); ++at) {
        const auto& task = tasks[at];
        if (!inBatch(task) || excludedStatuses().contains(task.status()) ||
            (!setAside.empty() && setAside.contains(task.id())))
            continue;
        if (const auto captured = task.capturedAtView())
            claimants.push_back({hashValues(task.nameView(), *captured), at});
    }
    forEachClaimedBefore(
        claimants, [&](std::size_t a, std::size_t b) { return claimOf(a) == claimOf(b); },
        [&](std::size_t at) {
            auto& task = tasks[at];
            if (task.status() != UploadItemStatus::ready)
                return;
            task.setStatus(UploadItemStatus::skipped);
            task.setError("This photo is already in the upload queue (same filename and capture time).");
            task.setFinishedAt(now);
        });
}

} // namespace korvane
