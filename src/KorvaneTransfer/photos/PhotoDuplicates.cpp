#include "KorvaneTransfer/photos/PhotoDuplicates.h"

#include "KorvaneCore/json/ValueHash.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// The place of a task and the hash of what it claims.
struct Claimant {
    std::size_t hash;
    std::size_t at;
};

// Calls `claimedBefore(at)` for each claimant whose claim an earlier one made; `sameClaim(a, b)`
// tells whether the claimants at two places claim the same. The claimants come in the order their
// claims are made. Each claim's first claimant holds it in an open table of one block: a set of
// 100,000 claims was as many nodes made one at a time on a strand other threads allocate beside,
// and sorting them by hash instead took 7 ms.
template <class SameClaim, class ClaimedBefore>
void forEachClaimedBefore(const std::vector<Claimant>& claimants, SameClaim sameClaim,
                          ClaimedBefore claimedBefore) {
    int bits = 4;
    while ((std::size_t(1) << bits) < 2 * claimants.size()) {
        ++bits;
    }
    const std::size_t mask = (std::size_t(1) << bits) - 1;
    // The place among the claimants of each slot's holder, plus one; none is 0.
    std::vector<std::size_t> holders(mask + 1, 0);
    for (std::size_t i = 0; i < claimants.size(); ++i) {
        const Claimant& claimant = claimants[i];
        // The hash spread over the table's bits, whatever bits of it vary.
        for (std::size_t slot =
                 std::size_t((std::uint64_t(claimant.hash) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
             ; slot = (slot + 1) & mask) {
            if (holders[slot] == 0) {
                holders[slot] = i + 1;
                break;
            }
            const Claimant& holder = claimants[holders[slot] - 1];
            if (holder.hash == claimant.hash && sameClaim(holder.at, claimant.at)) {
                claimedBefore(claimant.at);
                break;
            }
        }
    }
}

} // namespace

void PhotoDuplicates::skipQueuedPaths(std::vector<StoredUploadTask>& added,
                                      std::span<const StoredUploadTask> queue, const std::string& accountId,
                                      const std::set<std::string>& setAside, const std::string& now,
                                      const UploadWording& words) {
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
            (setAside.empty() || !setAside.contains(task.id()))) {
            claimants.push_back({std::hash<std::string_view>{}(task.canonicalPathView()), at});
        }
    }
    for (std::size_t at = 0; at < added.size(); ++at) {
        if (added[at].status() == UploadItemStatus::ready) {
            claimants.push_back(
                {std::hash<std::string_view>{}(added[at].canonicalPathView()), queue.size() + at});
        }
    }
    forEachClaimedBefore(
        claimants, [&](std::size_t a, std::size_t b) { return pathAt(a) == pathAt(b); },
        [&](std::size_t at) {
            if (at < queue.size()) {
                return;
            }
            auto& task = added[at - queue.size()];
            task.setStatus(UploadItemStatus::skipped);
            task.setError(words(UploadNote{.kind = UploadNoteKind::fileQueued}));
            task.setFinishedAt(now);
        });
}

void PhotoDuplicates::skipSameCapture(std::span<StoredUploadTask> tasks,
                                      const std::function<bool(const StoredUploadTask&)>& inBatch,
                                      const std::set<std::string>& setAside, const std::string& now,
                                      const UploadWording& words) {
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
            (!setAside.empty() && setAside.contains(task.id()))) {
            continue;
        }
        if (const auto captured = task.capturedAtView()) {
            claimants.push_back({hashValues(task.nameView(), *captured), at});
        }
    }
    forEachClaimedBefore(
        claimants, [&](std::size_t a, std::size_t b) { return claimOf(a) == claimOf(b); },
        [&](std::size_t at) {
            auto& task = tasks[at];
            if (task.status() != UploadItemStatus::ready) {
                return;
            }
            task.setStatus(UploadItemStatus::skipped);
            task.setError(words(UploadNote{.kind = UploadNoteKind::photoQueued}));
            task.setFinishedAt(now);
        });
}

} // namespace korvane
