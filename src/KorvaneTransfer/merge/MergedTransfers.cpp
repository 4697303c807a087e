#include "KorvaneTransfer/merge/MergedTransfers.h"

#include "Concurrency/OnThreads.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace korvane {

namespace {

// A merge goes over its items side by side once there are this many for each thread, on at most
// this many threads.
constexpr std::size_t itemsPerThread = 8192;
constexpr std::size_t mostMergeThreads = 4;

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
    if (!half.active) {
        return false;
    }
    if (half.phase != UploadPhase::running) {
        return true;
    }
    const UploadCounts& counts = half.counts;
    const int sending = counts.count(UploadItemStatus::queued) + counts.count(UploadItemStatus::uploading);
    return !(sending <= 0 && counts.count(UploadItemStatus::ready) != 0);
}

void addSize(UploadKindSummary& summary, std::int64_t size) {
    summary.files += 1;
    summary.bytes += size;
}

// What a stretch of a half's merged items holds for the current add: its items in order, whether
// they come sorted by when they were added, and their counts and sizes.
struct Gathered {
    std::vector<std::shared_ptr<const UploadItem>> current;
    bool sorted = true;
    std::array<int, RawValues<UploadItemStatus>::cases.size()> counts{};
    UploadKindSummary photo;
    UploadKindSummary video;
    std::int64_t totalBytes = 0;
    std::int64_t transferredBytes = 0;
    std::int64_t completedBytes = 0;

    void add(std::shared_ptr<const UploadItem> item) {
        if (!current.empty() && item->addedAt < current.back()->addedAt) {
            sorted = false;
        }
        counts[std::size_t(item->status)] += 1;
        if (item->status != UploadItemStatus::skipped && item->status != UploadItemStatus::cancelled) {
            addSize(item->kind == UploadMediaKind::video ? video : photo, item->size);
            totalBytes += item->size;
            if (item->status == UploadItemStatus::uploading) {
                transferredBytes += item->transferredBytes;
            } else if (item->status == UploadItemStatus::success) {
                completedBytes += item->size;
                transferredBytes += item->size;
            }
        }
        current.push_back(std::move(item));
    }

    // The stretch after this one, joined to it.
    void add(Gathered&& next) {
        if (!current.empty() && !next.current.empty() &&
            next.current.front()->addedAt < current.back()->addedAt) {
            sorted = false;
        }
        sorted = sorted && next.sorted;
        for (std::size_t at = 0; at < counts.size(); ++at) {
            counts[at] += next.counts[at];
        }
        photo.files += next.photo.files;
        photo.bytes += next.photo.bytes;
        video.files += next.video.files;
        video.bytes += next.video.bytes;
        totalBytes += next.totalBytes;
        transferredBytes += next.transferredBytes;
        completedBytes += next.completedBytes;
        current.insert(current.end(), std::make_move_iterator(next.current.begin()),
                       std::make_move_iterator(next.current.end()));
    }
};

using MadeItem = MergedTransfers::Items::Made;

// Makes the merged item of `source` in `entry`, which holds what the merge before made at its
// place: an item that stayed is not made again.
void remergeItem(MadeItem& entry, const std::shared_ptr<const UploadItem>& source,
                 const MergedTransfers::Inputs& inputs, bool runKnown) {
    if (inputs.hidden.contains(source->id)) {
        entry = {};
        return;
    }
    const bool missing = source->missing || inputs.missing.contains(source->id);
    const bool sentBefore = inputs.sentBefore.contains(source->id);
    const bool current = runKnown && inputs.runBatchIds.contains(source->batchId);
    // A half that made an item again equal to the one before (the video half makes its items anew
    // for every state) keeps the merged item too, so that no second copy of each stays alive
    // beside the first while the states before are read.
    if (entry.item && entry.missing == missing && entry.sentBefore == sentBefore &&
        entry.current == current && (entry.source == source || *entry.source == *source)) {
        if (entry.source != source) {
            entry.source = source;
        }
        return;
    }
    // An item that already reads as the merge would make it (the photo half's items of a
    // session's first photo batch, which carries the session's id) is the half's very object: a
    // copy of each was a third of what a reviewed folder of 100,000 photos held. A change in the
    // half is a new object there, and so merged again here.
    if (source->thumbnailed && source->missing == missing && !sentBefore &&
        (!current || source->batchId == *inputs.runId)) {
        entry = MadeItem{source, source, missing, sentBefore, current};
        return;
    }
    auto item = std::make_shared<UploadItem>(*source);
    item->thumbnailed = true;
    item->missing = missing;
    if (sentBefore) {
        item->error = inputs.sentBeforeError;
        // No rule matches the text.
        item->cause = UploadFailureCause::other;
        item->skipReason = UploadSkipReason::duplicate;
    }
    if (current) {
        item->batchId = *inputs.runId;
    }
    entry = MadeItem{source, std::move(item), missing, sentBefore, current};
}

// Merges one half's items in `kept`, place by place, gathering those of the current add and
// keeping the others in `earlier`.
void mergeHalfItems(const UploadItems& items, std::vector<MadeItem>& kept,
                    const MergedTransfers::Inputs& inputs, bool runKnown, Gathered& gathered,
                    UploadItems& earlier) {
    kept.resize(items.size());
    // A large batch's items are merged in stretches side by side: one after another, the merge at
    // the end of a review of 100,000 photos held the window for a tenth of a second, and each
    // later one for a fifth of that.
    const std::size_t parts = stretchCount(items.size(), itemsPerThread, mostMergeThreads);
    std::vector<Gathered> stretches(parts);
    onStretches(items.size(), parts, [&](std::size_t stretch, std::size_t begin, std::size_t end) {
        for (std::size_t at = begin; at < end; ++at) {
            remergeItem(kept[at], items.shared(at), inputs, runKnown);
            if (kept[at].item && kept[at].current) {
                stretches[stretch].add(kept[at].item);
            }
        }
    });
    for (auto& stretch : stretches) {
        gathered.add(std::move(stretch));
    }
    for (const MadeItem& facts : kept) {
        if (facts.item && !facts.current) {
            earlier.pushShared(facts.item);
        }
    }
}

// The current add's items in the order they were added, with their counts and sizes.
UploadQueueState gatheredState(Gathered&& gathered) {
    // Stable, by the ISO-8601 text of `addedAt`; a half lists its items in the order they were
    // added, so they mostly come sorted already.
    auto& current = gathered.current;
    if (!gathered.sorted) {
        std::stable_sort(current.begin(), current.end(),
                         [](const std::shared_ptr<const UploadItem>& a,
                            const std::shared_ptr<const UploadItem>& b) { return a->addedAt < b->addedAt; });
    }
    UploadQueueState items;
    items.items.reserve(current.size());
    for (auto& item : current) {
        items.items.pushShared(std::move(item));
    }
    for (const auto& [status, name] : RawValues<UploadItemStatus>::cases) {
        if (const int count = gathered.counts[std::size_t(status)]; count > 0) {
            items.counts.setCount(status, count);
        }
    }
    items.photo = gathered.photo;
    items.video = gathered.video;
    items.totalBytes = gathered.totalBytes;
    items.transferredBytes = gathered.transferredBytes;
    items.completedBytes = gathered.completedBytes;
    return items;
}

// The facts of the halves whose current batch is the run's, joined into `state`: their messages,
// the earliest phase shown, the rate, the time left and whether the add is held up.
void joinRunningHalves(UploadQueueState& state, const UploadQueueState& photo, const UploadQueueState& video,
                       const MergedTransfers::Inputs& inputs) {
    std::vector<const UploadQueueState*> running;
    if (inputs.runId) {
        for (const UploadQueueState* half : {&photo, &video}) {
            if (half->currentBatchId && inputs.runBatchIds.contains(*half->currentBatchId)) {
                running.push_back(half);
            }
        }
    }

    std::string message;
    bool stalled = false;
    for (const UploadQueueState* half : running) {
        stalled = stalled || half->sendingStalled;
        state.bytesPerSecond += half->bytesPerSecond;
        if (half->message && !half->message->empty()) {
            if (!message.empty()) {
                message += ' ';
            }
            message += *half->message;
        }
        const UploadPhase shown = half->displayPhase();
        if (phaseRank(shown) < phaseRank(state.phase)) {
            state.phase = shown;
        }
        state.active = state.active || keepsActive(*half);
        state.paused = state.paused || half->paused;
        state.reviewing = state.reviewing || half->reviewing;
    }
    if (!message.empty()) {
        state.message = message;
    }
    if (!state.items.empty()) {
        state.currentBatchId = inputs.runId;
    }
    state.etaSeconds = estimateSecondsLeft(state.totalBytes, state.transferredBytes, state.bytesPerSecond);
    // A half whose files stopped moving holds the add up unless the other one is still sending.
    state.sendingStalled = stalled && !(state.bytesPerSecond > 0);
}

} // namespace

UploadItems MergedTransfers::sortedByAddedAt(UploadItems items) {
    const UploadItems& read = items;
    const auto earlierAdded = [](const UploadItem& a, const UploadItem& b) { return a.addedAt < b.addedAt; };
    // A half lists its items in the order they were added, so the items mostly come sorted: a
    // check is a fraction of a stable sort's moves.
    if (std::is_sorted(read.begin(), read.end(), earlierAdded)) {
        return items;
    }
    // The order is found over indices and the items shared in it, never copied.
    std::vector<std::size_t> order(read.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&read](std::size_t a, std::size_t b) { return read[a].addedAt < read[b].addedAt; });
    UploadItems sorted;
    sorted.reserve(read.size());
    for (const std::size_t at : order) {
        sorted.pushShared(read.shared(at));
    }
    return sorted;
}

MergedTransfers MergedTransfers::merge(const UploadQueueState& photo, const UploadQueueState& video,
                                       const Inputs& inputs) {
    Items made;
    return merge(photo, video, inputs, made);
}

MergedTransfers MergedTransfers::merge(const UploadQueueState& photo, const UploadQueueState& video,
                                       const Inputs& inputs, Items& made) {
    const bool runKnown = inputs.runId.has_value() && !inputs.runBatchIds.empty();
    // An item made for another run carries that run's id.
    if (made.runId_ != inputs.runId) {
        made.made_[0].clear();
        made.made_[1].clear();
        made.part_.reset();
        made.runId_ = inputs.runId;
    }
    const UploadQueueState* halves[] = {&photo, &video};
    const bool sameItems = made.part_ && made.part_->inputs == inputs &&
                           made.part_->halves[0].sharesList(photo.items) &&
                           made.part_->halves[1].sharesList(video.items);
    if (!sameItems) {
        Items::Part part;
        Gathered gathered;
        for (std::size_t h = 0; h < 2; ++h) {
            mergeHalfItems(halves[h]->items, made.made_[h], inputs, runKnown, gathered, part.earlier);
            part.halves[h] = halves[h]->items;
        }
        part.state = gatheredState(std::move(gathered));
        part.earlier = sortedByAddedAt(std::move(part.earlier));
        part.inputs = inputs;
        made.part_ = std::move(part);
    }

    // The items' part as made; the halves' own facts below.
    MergedTransfers result{made.part_->state, made.part_->earlier};
    UploadQueueState& state = result.state;
    joinRunningHalves(state, photo, video, inputs);

    // The hub sets the batch's own facts; the merge gives the neutral ones.
    state.preferences.concurrency = 8;
    state.preferences.autoStart = false;
    state.preferences.autoStartOffered = false;
    return result;
}

std::optional<UploadReviewProgress>
MergedTransfers::combinedReview(const std::optional<UploadReviewProgress>& photo,
                                const std::optional<UploadReviewProgress>& video) {
    if (!photo) {
        return video;
    }
    if (!video) {
        return photo;
    }
    if (photo->stage != video->stage) {
        return static_cast<int>(photo->stage) < static_cast<int>(video->stage) ? photo : video;
    }
    UploadReviewProgress combined;
    combined.stage = photo->stage;
    combined.completed = photo->completed + video->completed;
    if (photo->total && video->total) {
        combined.total = *photo->total + *video->total;
    }
    return combined;
}

} // namespace korvane
