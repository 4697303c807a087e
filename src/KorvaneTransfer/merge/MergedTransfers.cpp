#include "KorvaneTransfer/merge/MergedTransfers.h"

#include "KorvaneCore/json/IdentifierText.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr const char* kSentBeforeError = "This photo was already uploaded from this computer.";

int phaseRank(UploadPhase phase) {
    switch (phase) {
    case UploadPhase::running:
        return 0;
    case UploadPhase::connecting:
        return 1;
    case UploadPhase::pausing:
        return 2;
    case UploadPhase::paused:
        return 3;
    case UploadPhase::review:
        return 4;
    case UploadPhase::completed:
        return 5;
    case UploadPhase::idle:
        return 6;
    }
    return 6;
}

// A running half whose only items left are ready ones waits for the user; it does not keep the
// add active.
bool keepsActive(const UploadQueueState& half) {
    if (!half.active)
        return false;
    if (half.phase != UploadPhase::running)
        return true;
    const UploadCounts& counts = half.counts;
    const int sending = counts.count(UploadItemStatus::queued) + counts.count(UploadItemStatus::uploading);
    return !(sending <= 0 && counts.count(UploadItemStatus::ready) != 0);
}

void addSize(UploadKindSummary& summary, std::int64_t size) {
    summary.files += 1;
    summary.bytes += size;
}

} // namespace

std::string MergedTransfers::thumbnailAddress(const std::string& itemId) {
    return "korvane-thumbnail://upload/" + IdentifierText::uriComponentEncoded(itemId);
}

std::vector<UploadItem> MergedTransfers::sortedByAddedAt(std::vector<UploadItem> items) {
    const auto earlierAdded = [](const UploadItem& a, const UploadItem& b) { return a.addedAt < b.addedAt; };
    // A half lists its items in the order they were added, so the items mostly come sorted: a
    // check is a fraction of a stable sort's moves through a buffer of large items.
    if (std::is_sorted(items.begin(), items.end(), earlierAdded))
        return items;
    // The order is found over indices and the items moved once: a stable sort of the items
    // themselves moves each large item many times through its buffer.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&items](std::size_t a, std::size_t b) { return items[a].addedAt < items[b].addedAt; });
    std::vector<UploadItem> sorted;
    sorted.reserve(items.size());
    for (const std::size_t at : order)
        sorted.push_back(std::move(items[at]));
    return sorted;
}

MergedTransfers MergedTransfers::merge(const UploadQueueState& photo, const UploadQueueState& video,
                                       const Inputs& inputs) {
    const bool runKnown = inputs.runId.has_value() && !inputs.runBatchIds.empty();
    std::vector<UploadItem> current;
    std::vector<UploadItem> earlier;
    // Sized first: grown item by item, a large batch's list is held up to twice over while it moves.
    std::size_t currentCount = 0;
    std::size_t earlierCount = 0;
    for (const UploadQueueState* half : {&photo, &video})
        for (const UploadItem& item : half->items)
            if (!inputs.hidden.contains(item.id))
                ++(runKnown && inputs.runBatchIds.contains(item.batchId) ? currentCount : earlierCount);
    current.reserve(currentCount);
    earlier.reserve(earlierCount);
    for (const UploadQueueState* half : {&photo, &video}) {
        for (UploadItem item : half->items) {
            if (inputs.hidden.contains(item.id))
                continue;
            item.thumbnailUrl = thumbnailAddress(item.id);
            item.missing = item.missing || inputs.missing.contains(item.id);
            if (inputs.sentBefore.contains(item.id)) {
                item.error = kSentBeforeError;
                // No rule matches the text.
                item.cause = UploadFailureCause::other;
                item.skipReason = UploadSkipReason::duplicate;
            }
            if (runKnown && inputs.runBatchIds.contains(item.batchId)) {
                item.batchId = *inputs.runId;
                current.push_back(std::move(item));
            } else {
                earlier.push_back(std::move(item));
            }
        }
    }

    MergedTransfers result;
    UploadQueueState& state = result.state;
    state.items = sortedByAddedAt(std::move(current));
    result.earlier = sortedByAddedAt(std::move(earlier));

    std::vector<const UploadQueueState*> halves;
    if (inputs.runId) {
        for (const UploadQueueState* half : {&photo, &video}) {
            if (half->currentBatchId && inputs.runBatchIds.contains(*half->currentBatchId))
                halves.push_back(half);
        }
    }

    for (const UploadItem& item : state.items) {
        state.counts.setCount(item.status, state.counts.count(item.status) + 1);
        if (item.status == UploadItemStatus::skipped || item.status == UploadItemStatus::cancelled)
            continue;
        addSize(item.kind == UploadMediaKind::video ? state.video : state.photo, item.size);
        state.totalBytes += item.size;
        if (item.status == UploadItemStatus::uploading) {
            state.transferredBytes += item.transferredBytes;
        } else if (item.status == UploadItemStatus::success) {
            state.completedBytes += item.size;
            state.transferredBytes += item.size;
        }
    }

    std::string message;
    for (const UploadQueueState* half : halves) {
        state.bytesPerSecond += half->bytesPerSecond;
        if (half->message && !half->message->empty()) {
            if (!message.empty())
                message += ' ';
            message += *half->message;
        }
        const UploadPhase shown = half->displayPhase();
        if (phaseRank(shown) < phaseRank(state.phase))
            state.phase = shown;
        state.active = state.active || keepsActive(*half);
        state.paused = state.paused || half->paused;
        state.reviewing = state.reviewing || half->reviewing;
    }
    if (!message.empty())
        state.message = message;
    if (!state.items.empty())
        state.currentBatchId = inputs.runId;
    state.etaSeconds = estimateSecondsLeft(state.totalBytes, state.transferredBytes, state.bytesPerSecond);

    // The hub sets the batch's own facts; the merge gives the neutral ones.
    state.preferences.concurrency = 8;
    state.preferences.autoStart = false;
    state.preferences.autoStartOffered = false;
    return result;
}

std::optional<UploadReviewProgress>
MergedTransfers::combinedReview(const std::optional<UploadReviewProgress>& photo,
                                const std::optional<UploadReviewProgress>& video) {
    if (!photo)
        return video;
    if (!video)
        return photo;
    if (photo->stage != video->stage)
        return static_cast<int>(photo->stage) < static_cast<int>(video->stage) ? photo : video;
    UploadReviewProgress combined;
    combined.stage = photo->stage;
    combined.completed = photo->completed + video->completed;
    if (photo->total && video->total)
        combined.total = *photo->total + *video->total;
    return combined;
}

} // namespace korvane
