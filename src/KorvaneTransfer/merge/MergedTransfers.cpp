#include "KorvaneTransfer/merge/MergedTransfers.h"

#include "KorvaneCore/json/IdentifierText.h"

#include <algorithm>
#include <utility>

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
    Items made;
    return merge(photo, video, inputs, made);
}

MergedTransfers MergedTransfers::merge(const std::shared_ptr<const UploadQueueState>& photo,
                                       const std::shared_ptr<const UploadQueueState>& video,
                                       const Inputs& inputs, Items& made) {
    // The halves kept are what tells them apart: one freed could not come back at its address.
    if (made.last_ && made.photo_ == photo && made.video_ == video && made.inputs_ == inputs)
        return *made.last_;
    made.last_.reset();
    auto merged = std::make_shared<const MergedTransfers>(merge(*photo, *video, inputs, made));
    made.photo_ = photo;
    made.video_ = video;
    made.inputs_ = inputs;
    made.last_ = merged;
    return *merged;
}

MergedTransfers MergedTransfers::merge(const UploadQueueState& photo, const UploadQueueState& video,
                                       const Inputs& inputs, Items& made) {
    const bool runKnown = inputs.runId.has_value() && !inputs.runBatchIds.empty();
    // An item made for another run carries that run's id.
    if (made.runId_ != inputs.runId) {
        made.made_[0].clear();
        made.made_[1].clear();
        made.runId_ = inputs.runId;
    }
    std::vector<std::shared_ptr<UploadItem>> current;
    std::vector<UploadItem> earlier;
    const UploadQueueState* halves[] = {&photo, &video};
    for (std::size_t h = 0; h < 2; ++h) {
        const UploadItems& items = halves[h]->items;
        const std::vector<Items::Made> before = std::exchange(made.made_[h], {});
        auto& kept = made.made_[h];
        kept.resize(items.size());
        for (std::size_t at = 0; at < items.size(); ++at) {
            const auto& source = items.shared(at);
            if (inputs.hidden.contains(source->id))
                continue;
            Items::Made facts{source, nullptr, source->missing || inputs.missing.contains(source->id),
                              inputs.sentBefore.contains(source->id),
                              runKnown && inputs.runBatchIds.contains(source->batchId)};
            // A half that made an item again equal to the one before (the video half makes its
            // items anew for every state) keeps the merged item too, so that no second copy of
            // each stays alive beside the first while the states before are read.
            if (at < before.size() && before[at].item && before[at].missing == facts.missing &&
                before[at].sentBefore == facts.sentBefore && before[at].current == facts.current &&
                (before[at].source == source || *before[at].source == *source)) {
                facts.item = before[at].item;
            } else {
                auto item = std::make_shared<UploadItem>(*source);
                item->thumbnailUrl = thumbnailAddress(item->id);
                item->missing = facts.missing;
                if (facts.sentBefore) {
                    item->error = kSentBeforeError;
                    // No rule matches the text.
                    item->cause = UploadFailureCause::other;
                    item->skipReason = UploadSkipReason::duplicate;
                }
                if (facts.current)
                    item->batchId = *inputs.runId;
                facts.item = std::move(item);
            }
            if (facts.current)
                current.push_back(facts.item);
            else
                earlier.push_back(*facts.item);
            kept[at] = std::move(facts);
        }
    }

    MergedTransfers result;
    UploadQueueState& state = result.state;
    // Stable, by the ISO-8601 text of `addedAt`; a half lists its items in the order they were
    // added, so they mostly come sorted already.
    const auto earlierAdded = [](const std::shared_ptr<UploadItem>& a, const std::shared_ptr<UploadItem>& b) {
        return a->addedAt < b->addedAt;
    };
    if (!std::is_sorted(current.begin(), current.end(), earlierAdded))
        std::stable_sort(current.begin(), current.end(), earlierAdded);
    state.items.reserve(current.size());
    for (auto& item : current)
        state.items.pushShared(std::move(item));
    result.earlier = sortedByAddedAt(std::move(earlier));

    std::vector<const UploadQueueState*> running;
    if (inputs.runId) {
        for (const UploadQueueState* half : {&photo, &video}) {
            if (half->currentBatchId && inputs.runBatchIds.contains(*half->currentBatchId))
                running.push_back(half);
        }
    }

    // Read through the constant vector: a changeable one's items are copied out of what they share.
    for (const UploadItem& item : std::as_const(state.items)) {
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
    for (const UploadQueueState* half : running) {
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
