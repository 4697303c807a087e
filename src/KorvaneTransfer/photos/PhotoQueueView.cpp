#include "KorvaneTransfer/photos/PhotoQueueView.h"

#include "Concurrency/OnThreads.h"
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "Text/ASCIICase.h"

namespace korvane {

using enum UploadItemStatus;

namespace {

std::optional<UploadSkipReason> skipReasonOf(const StoredUploadTask& task) {
    if (task.status() != skipped) {
        return std::nullopt;
    }
    const auto error = task.error();
    if (!error) {
        return std::nullopt;
    }
    const std::string text = Text::asciiLowercased(*error);
    auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
    if (has("already exists in korvane") || has("already uploaded from this computer")) {
        return UploadSkipReason::duplicate;
    }
    if (has("already in the upload queue")) {
        return UploadSkipReason::queued;
    }
    if (has("in hidden folders")) {
        return UploadSkipReason::hidden;
    }
    if (has("unsupported file format") || has("symbolic links") || has("not a regular file")) {
        return UploadSkipReason::unsupported;
    }
    return UploadSkipReason::unreadable;
}

// The fields an item is made of from its task and entry, each handed to `field(member, value)`:
// one list for making an item and for telling that one made before shows its task still.
template <class Item, class Entry, class Field>
void forEachMadeField(Item& item, const Entry& entry, const StoredUploadTask& task, Field&& field) {
    field(item.id, task.idView());
    field(item.batchId, task.batchIdView());
    field(item.kind, UploadMediaKind::photo);
    field(item.name, task.nameView());
    field(item.size, entry.size);
    field(item.status, entry.status);
    field(item.progress, int(task.progress()));
    field(item.transferredBytes, entry.transferred);
    field(item.error, task.error());
    field(item.imageId, task.imageId());
    field(item.ack, task.ack());
    field(item.skipReason, skipReasonOf(task));
    field(item.addedAt, task.addedAtView());
    field(item.finishedAt, task.finishedAt());
    // The thumbnail loader answers for every photo of the queue.
    field(item.thumbnailed, true);
}

template <class Entry> UploadItem madeItem(const Entry& entry, const StoredUploadTask& task) {
    UploadItem made;
    forEachMadeField(made, entry, task, [](auto& member, auto&& value) { member = value; });
    return made;
}

// Queues of fewer tasks than this are viewed afresh on the caller's thread alone.
constexpr std::size_t tasksPerThread = 8192;
constexpr std::size_t mostThreads = 4;

bool isExcluded(UploadItemStatus status) {
    return status == cancelled || status == skipped;
}

} // namespace

PhotoQueueView::Known PhotoQueueView::knownOf(const UploadItem& item, const StoredUploadTask& task,
                                              const Context& context) {
    return Known{
        .cause = item.error ? context.causes.causeOf(item.id, item.error) : std::nullopt,
        .unconfirmed = item.status == success && !item.ack && context.unconfirmed &&
                       context.unconfirmed->isUnconfirmed(context.accountId, item.id),
        .unrecorded = item.status == success && !context.unrecordedPaths.empty() &&
                      context.unrecordedPaths.contains(task.canonicalPath()),
    };
}

bool PhotoQueueView::differs(const UploadItem& item, const Known& known) {
    return known.cause != item.cause || known.unconfirmed != item.unconfirmed ||
           known.unrecorded != item.unrecorded;
}

void PhotoQueueView::apply(UploadItem& item, const Known& known) {
    item.cause = known.cause;
    item.unconfirmed = known.unconfirmed;
    item.unrecorded = known.unrecorded;
}

bool PhotoQueueView::showsUnchanged(const UploadItem& item, const Entry& entry, const StoredUploadTask& task,
                                    const Context& context) {
    // Field by field as remake makes the item; what it leaves as made is as made still.
    bool same = true;
    forEachMadeField(item, entry, task,
                     [&](const auto& member, const auto& value) { same = same && member == value; });
    return same && !item.videoId && !item.stage && item.video == std::nullopt && !item.missing &&
           !differs(item, knownOf(item, task, context));
}

bool PhotoQueueView::isContextual(const UploadItem& item) {
    return item.error || (item.status == success && !item.ack) || item.unrecorded;
}

void PhotoQueueView::tally(const Entry& entry, std::size_t at, int sign) {
    if (!entry.inBatch) {
        return;
    }
    if (entry.status == UploadItemStatus::queued) {
        if (sign > 0) {
            queued_.insert(at);
        } else {
            queued_.erase(at);
        }
    }
    batchTasks_ += sign;
    counts_[std::size_t(entry.status)] += sign;
    if (isExcluded(entry.status)) {
        return;
    }
    totalBytes_ += sign * entry.size;
    files_ += sign;
    if (entry.status == success) {
        completedBytes_ += sign * entry.size;
        transferredBytes_ += sign * entry.size;
    } else if (entry.status == uploading) {
        transferredBytes_ += sign * entry.transferred;
    }
}

bool PhotoQueueView::isMember(const StoredUploadTask& task, const Context& context) {
    return context.accountId && task.accountIdView() == *context.accountId;
}

void PhotoQueueView::describe(Entry& entry, const StoredUploadTask& task, const Context& context) {
    entry.revision = task.revision();
    entry.member = isMember(task, context);
    entry.inBatch = entry.member && context.batchId && task.batchIdView() == *context.batchId;
    entry.status = task.status();
    entry.size = std::int64_t(task.size());
    entry.transferred = std::int64_t(task.transferredBytes());
}

bool PhotoQueueView::remake(Entry& entry, std::size_t at, const StoredUploadTask& task,
                            const Context& context) {
    if (isMember(task, context) != entry.member) {
        return false;
    }
    tally(entry, at, -1);
    describe(entry, task, context);
    tally(entry, at, 1);
    if (!entry.member) {
        entry.item.reset();
        entry.contextual = false;
        return true;
    }
    // A task may change in what its item does not show (the capture time a review reads for
    // every photo): its item stays the one the states made before share, and is not made again
    // only to be found the same.
    if (entry.item && showsUnchanged(*entry.item, entry, task, context)) {
        entry.contextual = isContextual(*entry.item);
        return true;
    }
    UploadItem made = madeItem(entry, task);
    apply(made, knownOf(made, task, context));
    entry.contextual = isContextual(made);
    // Nor is a second copy of an equal item held beside the first until every state lets go.
    if (entry.item && *entry.item == made) {
        return true;
    }
    auto item = std::make_shared<UploadItem>(std::move(made));
    items_.setShared(entry.itemAt, item);
    entry.item = std::move(item);
    return true;
}

void PhotoQueueView::rebuild(const PhotoTaskQueue& tasks, const Context& context) {
    entries_.assign(tasks.size(), Entry{});
    items_.clear();
    items_.reserve(tasks.size());
    counts_.fill(0);
    batchTasks_ = files_ = 0;
    totalBytes_ = completedBytes_ = transferredBytes_ = 0;
    queued_.clear();
    const auto& all = tasks.tasks();
    // The entries and items of a large queue are made in stretches side by side: the first view
    // of a folder of 100,000 photos made them one after another on the manager's strand. What
    // the view counts, and what the manager knows beside each task, follow in queue order.
    onStretches(all.size(), stretchCount(all.size(), tasksPerThread, mostThreads),
                [&](std::size_t, std::size_t begin, std::size_t end) {
                    for (std::size_t at = begin; at < end; ++at) {
                        Entry& entry = entries_[at];
                        describe(entry, all[at], context);
                        if (!entry.member) {
                            continue;
                        }
                        entry.item = std::make_shared<UploadItem>(madeItem(entry, all[at]));
                    }
                });
    for (std::size_t at = 0; at < all.size(); ++at) {
        Entry& entry = entries_[at];
        tally(entry, at, 1);
        if (!entry.member) {
            continue;
        }
        apply(*entry.item, knownOf(*entry.item, all[at], context));
        entry.contextual = isContextual(*entry.item);
        entry.itemAt = items_.size();
        items_.pushShared(entry.item);
    }
    shape_ = tasks.shape();
    accountId_ = context.accountId;
    batchId_ = context.batchId;
    built_ = true;
}

void PhotoQueueView::refresh(const PhotoTaskQueue& tasks, const Context& context) {
    if (!built_ || shape_ != tasks.shape() || entries_.size() != tasks.size() ||
        accountId_ != context.accountId || batchId_ != context.batchId) {
        rebuild(tasks, context);
        return;
    }
    const bool anyUnrecorded = !context.unrecordedPaths.empty();
    const auto& all = tasks.tasks();
    for (std::size_t at = 0; at < all.size(); ++at) {
        Entry& entry = entries_[at];
        const auto& task = all[at];
        if (entry.revision == task.revision()) {
            if (!entry.member || (!entry.contextual && !anyUnrecorded)) {
                continue;
            }
            // Asked of the item as it is: a copy only when the answer changed it. Thousands of
            // delivered photos wait for the service's word at once, each asked on every refresh.
            const Known known = knownOf(*entry.item, task, context);
            if (!differs(*entry.item, known)) {
                continue;
            }
            auto changed = std::make_shared<UploadItem>(*entry.item);
            apply(*changed, known);
            entry.contextual = isContextual(*changed);
            entry.item = changed;
            items_.setShared(entry.itemAt, std::move(changed));
            continue;
        }
        if (!remake(entry, at, task, context)) {
            // Its account changed in place: the items' order is made again.
            rebuild(tasks, context);
            return;
        }
    }
}

void PhotoQueueView::describe(UploadQueueState& state) const {
    state.items = items();
    UploadCounts counts;
    // `queued` names the view's queued places here.
    for (auto status :
         {ready, UploadItemStatus::queued, uploading, success, failed, cancelled, interrupted, skipped}) {
        counts.setCount(status, count(status));
    }
    state.totalBytes = totalBytes();
    state.completedBytes = completedBytes();
    state.transferredBytes = transferredBytes();
    state.photo.files = files();
    state.counts = counts;
    state.photo.bytes = state.totalBytes;
}

} // namespace korvane
