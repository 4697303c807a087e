/*
 * Takes entries out of the two halves and clears the labels left behind. A removal splits the
 * entries by kind, holds their ids in one shared hidden set while it awaits the video half and
 * then the photo half, and publishes once before and once after. Forgetting earlier uploads runs
 * that same removal first and then works out which batches are gone. Pruning touches only the
 * labels store.
 */
#include "KorvaneTransfer/hub/HubRemoval.h"

#include "KorvaneTransfer/hub/HubItemFiles.h"

#include <utility>

namespace korvane {

HubRemoval::HubRemoval(Context context, Owner& owner)
    : context_(std::move(context))
    , owner_(owner) {}

Async<UploadRemoveCounts> HubRemoval::remove(std::vector<UploadItem> entries,
                                             std::function<Async<void>()> beforeChunk) {
    if (entries.empty()) {
        co_return UploadRemoveCounts{};
    }
    std::vector<std::string> photoIds;
    std::vector<std::string> videoIds;
    for (const auto& entry : entries) {
        // The ids are hidden before the first await, so the state published next already lacks
        // them.
        hidden_.insert(entry.id);
        (HubItemFiles::isVideoId(entry.id) ? videoIds : photoIds).push_back(entry.id);
    }
    owner_.changed();
    UploadRemoveCounts total;
    if (!videoIds.empty()) {
        const auto counts = co_await context_.videos->removeMany(videoIds);
        total.removed += counts.removed;
        total.skipped += counts.skipped;
    }
    if (!photoIds.empty()) {
        const auto counts = co_await context_.photos->removeMany(photoIds, beforeChunk);
        total.removed += counts.removed;
        total.skipped += counts.skipped;
    }
    // Skipped entries are unhidden along with the removed ones, so what a half kept shows up again
    // in the next published state.
    for (const auto& entry : entries) {
        hidden_.erase(entry.id);
    }
    owner_.forgetGoneMarks();
    owner_.changed();
    co_return total;
}

Async<int> HubRemoval::forget(std::vector<EarlierUpload> earlier, std::function<Async<void>()> beforeChunk,
                              std::function<std::set<std::string>()> liveBatches) {
    std::vector<UploadItem> entries;
    for (const auto& group : earlier) {
        entries.insert(entries.end(), group.items.begin(), group.items.end());
    }
    if (entries.empty()) {
        co_return 0;
    }
    const auto counts = co_await remove(std::move(entries), std::move(beforeChunk));
    // The live batches are asked for only now: a batch whose entry was skipped can still count as
    // live and keep its label. Asked before the removal, the answer would still include the
    // batches being forgotten.
    const auto gone = goneBatches(earlier, liveBatches());
    if (!gone.empty()) {
        context_.labels->remove(gone);
    }
    owner_.changed();
    co_return counts.skipped;
}

void HubRemoval::prune(std::chrono::system_clock::time_point now, const std::string& accountId,
                       const std::set<std::string>& liveBatches) {
    const double milliseconds = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    context_.labels->prune(milliseconds, [&](const std::string& batchId, const UploadLabel& label) {
        return keepsLabel(batchId, label, liveBatches, accountId);
    });
}

std::vector<std::string> HubRemoval::goneBatches(const std::vector<EarlierUpload>& earlier,
                                                 const std::set<std::string>& liveBatches) {
    std::vector<std::string> gone;
    for (const auto& group : earlier) {
        for (const auto& batchId : group.batchIds) {
            if (liveBatches.count(batchId) == 0) {
                gone.push_back(batchId);
            }
        }
    }
    return gone;
}

bool HubRemoval::keepsLabel(const std::string& batchId, const UploadLabel& label,
                            const std::set<std::string>& liveBatches, const std::string& accountId) {
    // A label without an account is kept only by a live batch. With account "a" asking and no live
    // batch, a label of "b" stays, while one of "a" or of no account may go.
    return liveBatches.count(batchId) > 0 || (label.accountId && *label.accountId != accountId);
}

} // namespace korvane
