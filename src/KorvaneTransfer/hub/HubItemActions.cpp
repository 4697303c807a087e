/*
 * Carries out commands on entries by routing each one to the photo or video half according to its
 * id. An entry of its half's current batch is retried in place; any other goes through `readd`,
 * which takes it out and hands its path to the intake as a new review. `readd` reads the lists,
 * removes entries and awaits in between, so its callers run it inside the operation chain.
 * `missing_` is shared by the commands: a mark is set when a file is not found, and erased on
 * retry, removal or adding again.
 */
#include "KorvaneTransfer/hub/HubItemActions.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Task.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/hub/HubItemCommands.h"
#include "KorvaneTransfer/hub/HubStartRule.h"
#include "KorvaneTransfer/support/UploadPath.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// A file that went cannot be sent or shown; its words name no cause the rows are sorted by.
UploadFailure goneFile(const UploadWording& words, const std::string& name) {
    return UploadFailure(words(UploadNote{.kind = UploadNoteKind::fileGone, .name = name}),
                         UploadFailureCause::other);
}

} // namespace

HubItemActions::HubItemActions(Executor& executor, Context context, Owner& owner)
    : executor_(executor)
    , context_(std::move(context))
    , owner_(owner) {}

Async<void> HubItemActions::shutdown() {
    co_await work_.shutdown();
}

// `erase` returns the following iterator, so the loop advances by itself only past marks that
// stay. With marks {a, b, c} and `present` {b}, a and c go and b is left.
void HubItemActions::keepOnly(const std::set<std::string>& present) {
    for (auto it = missing_.begin(); it != missing_.end();) {
        it = present.count(*it) == 0 ? missing_.erase(it) : std::next(it);
    }
}

// Publishes at once, because the callers throw right after it. `readd` inserts its marks directly
// instead and publishes once for the whole group.
void HubItemActions::markMissing(const std::string& id) {
    missing_.insert(id);
    owner_.changed();
}

// Returns a copy, since the lists are a snapshot that ends with this call. The session is searched
// first, so its entry wins over one with the same id in the others.
std::optional<UploadItem> HubItemActions::findItem(const std::string& id) {
    const auto lists = owner_.items();
    for (const auto* list : {&lists.session, &lists.others}) {
        for (const auto& item : *list) {
            if (item.id == id) {
                return item;
            }
        }
    }
    return std::nullopt;
}

Async<void> HubItemActions::cancel(std::string id) {
    if (HubItemFiles::isVideoId(id)) {
        co_await context_.videos->cancel(id);
    } else {
        co_await context_.photos->cancel(id);
    }
    // Without a standing storage block there is nothing to work out again, so the owner is asked
    // only when one is set.
    if (context_.conditions->storageBlock) {
        owner_.recheckStorage();
    }
}

Async<void> HubItemActions::retry(std::string id) {
    auto& files = *context_.files;
    const auto lists = owner_.items();
    const auto entry = std::find_if(lists.session.begin(), lists.session.end(),
                                    [&](const UploadItem& item) { return item.id == id; });
    const bool video = HubItemFiles::isVideoId(id);
    // Both conditions must hold for a retry in place: the entry is in the session, and its batch
    // is its half's current one. A half with no current batch compares unequal, so its entry falls
    // through to being added again.
    if (entry != lists.session.end() &&
        (video ? lists.video : lists.photo).currentBatchId == std::optional<std::string>(entry->batchId)) {
        const auto name = entry->name;
        // The file is checked before anything else changes, so a missing one leaves the session
        // unarmed and the half untouched.
        if (!co_await files.isOnDisk(id)) {
            markMissing(id);
            throw goneFile(context_.words, name);
        }
        // Queued operations finish first, so the block is judged on the state they leave. A
        // refusal that throws comes before the mark is erased and the session armed.
        co_await context_.chain->drained();
        context_.starts->refuseWhileBlocked();
        missing_.erase(id);
        owner_.armSession();
        if (video) {
            const auto failure = (co_await attempt(context_.videos->retry(id, false))).error();
            if (failure) {
                co_await context_.starts->handleFailure(failure);
            }
        } else {
            // The retry comes first and the photo half is resumed after it, as one operation under
            // the start guard. If the retry throws, the resume is not reached.
            auto op = [this, id]() -> Async<void> {
                co_await context_.halfStarts->startIfReady(
                    [photos = context_.photos, id]() -> Async<void> { co_await photos->retry(id); });
                co_await context_.starts->resumePhotoHalf();
            };
            co_await context_.startGuard->run(op, op, false);
        }
        co_return;
    }
    const auto found = findItem(id);
    // An id in neither list skips the disk check and still goes to `readd`, which keeps nothing
    // for an id it cannot find and returns without an error. Only a known entry without its file
    // reaches the throw below.
    if (!found || co_await files.isOnDisk(found->id)) {
        co_await context_.chain->run([this, id]() -> Async<void> { co_await readd({id}); });
        co_return;
    }
    markMissing(found->id);
    throw goneFile(context_.words, found->name);
}

Async<void> HubItemActions::retryFailed() {
    // The chain is drained before the lists are read, so the split sees the batches and statuses
    // that earlier operations left.
    co_await context_.chain->drained();
    const auto lists = owner_.items();
    const auto split = HubItemCommands::retrySplit(lists.session, lists.photo, lists.video);
    const auto& current = split.current;
    const auto& older = split.older;
    if (current.empty() && older.empty()) {
        co_return;
    }
    context_.starts->refuseWhileBlocked();
    owner_.armSession();
    auto op = [this, current]() -> Async<void> {
        co_await context_.halfStarts->onBoth(
            [this, current](UploadMediaKind kind,
                            const UploadQueueState&) -> std::optional<HubHalfStarts::HalfOperation> {
                // A kind with no failed or interrupted entry in its half's current batch gets no
                // operation. A kind that has some gets one however many there are, as the half's
                // `retryFailed` takes no ids.
                if (current.count(kind) == 0) {
                    return std::nullopt;
                }
                if (kind == UploadMediaKind::photo) {
                    // The captured holder keeps the owner alive for as long as the operation
                    // exists, and the shared pointer does the same for the half.
                    return HubHalfStarts::HalfOperation(
                        [owner = owner_.holder(), photos = context_.photos]() -> Async<void> {
                            co_await photos->retryFailed();
                        });
                }
                return HubHalfStarts::HalfOperation(
                    [owner = owner_.holder(), videos = context_.videos]() -> Async<void> {
                        co_await videos->retryFailed();
                    });
            });
    };
    co_await context_.startGuard->run(op, op, false);
    // Older entries come after the current batches, in a chain turn of their own. An exception
    // from the guarded start leaves them as they are.
    if (!older.empty()) {
        co_await context_.chain->run([this, older]() -> Async<void> { co_await readd(older); });
    }
}

Async<void> HubItemActions::remove(std::string id) {
    if (HubItemFiles::isVideoId(id)) {
        co_await context_.videos->remove(id);
    } else {
        co_await context_.photos->remove(id);
    }
    // The mark goes only once the half has removed the entry, so a removal that throws keeps it.
    // The nudges are awaited before the block is worked out, which lets it reflect what they
    // changed.
    missing_.erase(id);
    co_await nudgeStalled();
    owner_.refreshBlock();
    owner_.dropBatchLabels();
    owner_.changed();
}

Async<void> HubItemActions::discardReady(std::optional<UploadMediaKind> kind) {
    co_await context_.chain->run([this, kind]() -> Async<void> {
        // The entries are chosen inside the chain's turn, not when the command is given, so
        // operations queued earlier are already taken into account.
        auto discarded = HubItemCommands::discarded(owner_.items().session, kind);
        if (discarded.empty()) {
            co_return;
        }
        co_await context_.removal->remove(std::move(discarded), {});
        const auto after = owner_.items();
        // A failed check matters as long as a ready photo is left: discarding only videos keeps it
        // if one is. It is cleared before the nudge because `isStalled` reads it.
        if (std::none_of(after.session.begin(), after.session.end(), [](const UploadItem& item) {
                return item.kind == UploadMediaKind::photo && item.status == UploadItemStatus::ready;
            })) {
            context_.conditions->checkFailed.reset();
        }
        co_await nudgeStalled();
        owner_.refreshBlock();
        owner_.dropBatchLabels();
        owner_.changed();
    });
}

Async<void> HubItemActions::requeue(std::vector<std::string> ids) {
    co_await context_.chain->run([this, ids]() -> Async<void> { co_await readd(ids); });
}

Async<void> HubItemActions::readd(std::vector<std::string> ids) {
    const auto lists = owner_.items();
    const auto kept = HubItemCommands::requeueable(lists.session, lists.others, {ids.begin(), ids.end()});
    // The review may start by itself only when no session entry is ready and the intake is idle; a
    // single ready entry makes this false. It is decided before the first suspension and before
    // the removal below.
    const bool start =
        std::none_of(lists.session.begin(), lists.session.end(),
                     [](const UploadItem& item) { return item.status == UploadItemStatus::ready; }) &&
        !context_.intake->busy();
    const auto local = co_await context_.files->localPaths(kept);
    std::vector<UploadItem> remaining;
    std::vector<std::string> paths;
    // An entry is marked missing when no path is known, the path is empty, or it is no longer a
    // file. Of three entries with one file gone, two go on and the third stays listed with its
    // mark; unlike `retry`, nothing is thrown.
    for (const auto& item : kept) {
        auto found = local.find(item.id);
        if (found != local.end() && !found->second.empty() && context_.files->isFile(found->second)) {
            remaining.push_back(item);
            paths.push_back(found->second);
        } else {
            missing_.insert(item.id);
        }
    }
    owner_.changed();
    if (remaining.empty()) {
        co_return;
    }
    // Looked up before the removal, since a session's labels may be dropped once its entries are
    // gone.
    const auto label = HubItemCommands::sharedLabel(remaining, *context_.labels);
    co_await context_.removal->remove(remaining, {});
    for (const auto& item : remaining) {
        missing_.erase(item.id);
    }
    co_await context_.intake->review(paths, std::nullopt, label, {true, true, start}, std::nullopt);
}

Async<void> HubItemActions::reveal(std::string id) {
    auto& files = *context_.files;
    const auto path = co_await files.localPath(id);
    if (path && !path->empty() && co_await files.isOnDisk(id)) {
        owner_.showItemInFolder(*path);
        co_return;
    }
    markMissing(id);
    const auto item = findItem(id);
    // An entry that has left both lists is still named, by the last part of its path.
    const auto name = item ? item->name : pathBaseName(path.value_or(""));
    throw goneFile(context_.words, name);
}

bool HubItemActions::isStalled(const HubHalf& half) const {
    return HubStartRule::isStalled(half, context_.conditions->checkFailed.has_value());
}

// All nudges are spawned before the first is awaited, so the halves move side by side. Each task
// holds the owner and its half. Awaiting every child in turn means one failure does not leave the
// others unawaited.
Async<void> HubItemActions::nudge(std::vector<HubHalf> halves) {
    std::vector<Task<void>> children;
    for (const auto& half : halves) {
        if (half.queue == UploadMediaKind::video) {
            children.push_back(
                work_.spawn(executor_, [owner = owner_.holder(), videos = context_.videos]() -> Async<void> {
                    co_await videos->start();
                }));
        } else {
            // Read before the task is spawned, so the choice between `start` for interrupted
            // photos and `resume` for the rest rests on the state that was found stalled.
            const bool interrupted = half.state().counts.count(UploadItemStatus::interrupted) > 0;
            children.push_back(work_.spawn(
                executor_, [owner = owner_.holder(), photos = context_.photos, interrupted]() -> Async<void> {
                    if (interrupted) {
                        co_await photos->start();
                    } else {
                        co_await photos->resume();
                    }
                }));
        }
    }
    for (auto& child : children) {
        try {
            co_await child;
        } catch (...) {
            // A nudge is a hint; the half's own state tells what came of it. The hub's own
            // cancellation goes on.
            if (isCancelled()) {
                throw;
            }
        }
    }
}

Async<void> HubItemActions::nudgeStalled() {
    std::vector<HubHalf> stalled;
    for (auto& half : owner_.halves()) {
        if (isStalled(half)) {
            stalled.push_back(std::move(half));
        }
    }
    if (!stalled.empty()) {
        co_await nudge(std::move(stalled));
    }
}

} // namespace korvane
