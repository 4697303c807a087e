// Adding files, item commands, batch sessions with their labels, and earlier uploads.
#include "Concurrency/Attempt.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/HubIntake.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/inputs/UploadInputs.h"
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneTransfer/presentation/UploadEarlierPresentation.h"
#include "KorvaneTransfer/support/UploadPath.h"
#include "Text/ASCIICase.h"

#include <unistd.h>

namespace korvane {

namespace {

// Both sides are lowercased before the search, so a caller may write the phrase in any case. An
// empty phrase is found in every text.
bool containsCaseless(std::string_view text, std::string_view phrase) {
    return Text::asciiLowercased(text).find(Text::asciiLowercased(phrase)) != std::string::npos;
}

} // namespace

// ---- adding files ----

Async<void> UploadHub::enqueue(std::vector<std::string> paths, EnqueueOptions options) {
    // The add is counted as waiting and announced before it joins the chain, so the state can show
    // it while earlier long operations still run. Its turn on the chain then hands the work to
    // review().
    return isolated([self = shared_from_this(), paths = std::move(paths), options]() -> Async<void> {
        if (paths.empty()) {
            co_return;
        }
        co_await self->activate();
        // The label is worked out before the wait and passed along as `derived`, so review() need
        // not look at the disk for it again. Explicit label roots win over the added paths.
        const auto derived = self->inputLabel(options.labelRoots ? *options.labelRoots : paths);
        // While this count is above zero, reviewLabelled() does not start uploads by itself and
        // dropBatchLabels() leaves the session alone, because an add is still to come.
        self->waiting_ += 1;
        self->scheduleEmit();
        // Tells whether the chain ever ran the operation, so that waiting_ goes down exactly once:
        // inside the operation when it ran, or after the await when it did not. The flag is shared
        // because the operation and this coroutine both hold it.
        auto started = std::make_shared<bool>(false);
        const auto reviewed =
            co_await attempt(self->chain_.run([self, started, paths, options, derived]() -> Async<void> {
                *started = true;
                // From here the add is no longer waiting; review() counts it in enqueuing_
                // instead.
                self->waiting_ -= 1;
                co_await self->review(paths, options.labelRoots, options.label,
                                      ReviewFlags{options.rejoin, options.keepLabel, options.start}, derived);
            }));
        if (!*started) {
            self->waiting_ -= 1;
        }
        self->scheduleEmit();
        // attempt() held back a failure so that the count and the emission above come first;
        // value() now passes it on to the caller.
        reviewed.value();
    });
}

// Chooses the session, scans the paths, replaces entries of the same files, lets both halves
// prepare their share and then acts on the flags. Both callers run it inside chain_.run(), which
// keeps intake_ and scan_ to one review at a time; a call from outside the chain would break that.
Async<void> UploadHub::review(std::vector<std::string> paths,
                              std::optional<std::vector<std::string>> labelRoots,
                              std::optional<DerivedUploadLabel> label, ReviewFlags flags,
                              std::optional<DerivedUploadLabel> derived) {
    {
        const auto mirror = mirror_->read();
        trackStates(mirror.photo(), mirror.video());
        bool join = false;
        // Without a session there is nothing to join. With one, the add joins when the caller
        // asked to rejoin or the session is still busy. This add is not yet in enqueuing_, so it
        // cannot make the session look busy by itself.
        if (batches_.session()) {
            join = flags.rejoin || sessionBusy(mirror.photo(), mirror.video());
        }
        if (!join) {
            // Asked before beginSession() replaces the session and clears its conditions, so the
            // answer describes the hub as it was before this add.
            const bool offer = offersAutoStart();
            // The caller's label comes first, then the one derived before the wait. Only when both
            // are absent, as when reviewLabelled() found no common label, are the paths looked at
            // now.
            DerivedUploadLabel chosen =
                label ? *label : (derived ? *derived : inputLabel(labelRoots ? *labelRoots : paths));
            beginSession(chosen.label, chosen.source);
            if (offer) {
                co_await options_.preferences->update(
                    UploadPreferencesInput{std::nullopt, std::nullopt, true});
            }
        } else if (!flags.keepLabel) {
            // A joining add records its label in the open session, but the caller's `label` is not
            // used on this route. Adds with keepLabel set leave the session's label as it is.
            DerivedUploadLabel chosen = derived ? *derived : inputLabel(labelRoots ? *labelRoots : paths);
            batches_.recordLabel(chosen.label, chosen.source);
        }
    }
    if (!batches_.session()) {
        // An account change ended the session while the settings were saved: the add still
        // needs one to belong to.
        const auto chosen =
            label ? *label : (derived ? *derived : inputLabel(labelRoots ? *labelRoots : paths));
        beginSession(chosen.label, chosen.source);
    }
    // Arms the session again, so that its end is announced after this add even if it was already
    // announced once.
    batches_.session()->armed = true;
    // Until the matching decrement, trackStates() and sessionBusy() tell batches_ that an intake
    // is under way and dropBatchLabels() keeps the session, although the halves may not hold the
    // new files yet.
    enqueuing_ += 1;
    intake_ = UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt};
    // The scan runs on a worker and reports its count through this object, which is given the
    // current event stream, so the callback needs none of the hub's fields.
    auto scan = std::make_shared<ScanProgress>(streams_.events());
    scan_ = scan;
    scheduleEmit();
    yieldEvent();

    // Walking the paths can take long, so it happens on the worker pool and the hub can serve
    // other calls meanwhile. Whatever was read before this await may have changed after it.
    auto inputs = co_await WorkerPool::shared().run([paths, scan] {
        return collectUploadInputs(paths,
                                   [scan](std::int64_t count) { scan->report(static_cast<int>(count)); });
    });
    scan->close();
    intake_.reset();
    scan_.reset();

    auto handedInputs = HubIntake::hand(inputs);
    const auto photoPaths = std::move(handedInputs.photoPaths);
    // The session may have ended during the scan, so it is looked up again. Without one the
    // ignored sidecars are not counted.
    if (batches_.session()) {
        batches_.session()->ignoredSidecars += handedInputs.ignoredSidecars;
    }
    std::set<std::string> handed(photoPaths.begin(), photoPaths.end());
    handed.insert(inputs.videoPaths.begin(), inputs.videoPaths.end());
    // Entries of the same files are dealt with before the halves prepare them again. Photos and
    // videos are both matched, but only photo ids come back, to be passed to the photo half's
    // prepare().
    const auto replacedPhotos = co_await allItems(handed, {photoPaths.begin(), photoPaths.end()});

    // The photo ids are noted before prepare() runs, so that halfStates() can tell the entries
    // this add made from those already there. Taken later, the set would hold the new entries too.
    std::set<std::string> knownIds;
    const auto mirror = mirror_->read();
    for (const auto& item : mirror.photo().items) {
        knownIds.insert(item.id);
    }

    auto self = shared_from_this();
    Task<UploadQueueState> photoTask;
    Task<void> videoTask;
    // Both tasks are created before either is awaited, so the halves prepare side by side. A half
    // with no files gets no task and its outcome below stays empty.
    if (!photoPaths.empty()) {
        photoTask = detached([self, photoPaths, replacedPhotos]() -> Async<UploadQueueState> {
            co_return co_await self->photos_->prepare(photoPaths, replacedPhotos);
        });
    }
    if (!inputs.videoPaths.empty()) {
        videoTask = detached([self, videos = inputs.videoPaths]() -> Async<void> {
            co_await self->videos_->prepare(videos, {});
        });
    }
    // Failures are kept rather than thrown at once. Otherwise a failed photo check would leave the
    // video task unawaited and enqueuing_ too high.
    std::optional<UploadQueueState> photoState;
    std::exception_ptr photoFailure;
    std::exception_ptr videoFailure;
    if (photoTask) {
        auto prepared = co_await attempt(photoTask);
        photoFailure = prepared.error();
        if (prepared.ok()) {
            photoState = std::move(prepared).value();
        }
    }
    if (videoTask) {
        videoFailure = (co_await attempt(videoTask)).error();
    }
    if (!photoPaths.empty()) {
        if (photoFailure) {
            // A photo failure becomes a lasting condition with its message and paths and is not
            // thrown to the caller. It also feeds isHalfStalled(), and the next photo check that
            // succeeds clears it.
            conditions_.checkFailed = HubCheckFailure{firstChainMessage(photoFailure), photoPaths};
        } else {
            conditions_.checkFailed.reset();
            // The photo half tells of this only in its message, so the phrase must stay in step
            // with that half's wording. The mark remains in the mirror until clearConditions()
            // takes it back.
            if (photoState && photoState->message &&
                containsCaseless(*photoState->message, "duplicate checking was unavailable")) {
                mirror_->change([](HubMirror::Value& value) { value.duplicateCheckUnavailable = true; });
            }
        }
        // The mirror holds the half's state; this copy of a large batch is not wanted any more.
        photoState.reset();
        co_await halfStates(knownIds);
        // Photo entries handed to prepare() for replacement may be gone by now. removeEntries()
        // tidies the marks after its own removals only, so it is done here for these.
        if (!replacedPhotos.empty()) {
            forgetGoneMarks();
        }
    }
    mergedState();
    // Lowered before onHalfChanged(), so this add no longer counts as under way when its flags are
    // acted on.
    enqueuing_ -= 1;
    scheduleEmit();
    yieldEvent();
    co_await onHalfChanged(flags);
    // Thrown last, so that photos added together with the failing videos still go through the
    // whole review.
    if (videoFailure) {
        std::rethrow_exception(videoFailure);
    }
}

// A single path is looked at on disk, because the label depends on whether it is a folder. With
// several paths the disk is not asked.
DerivedUploadLabel UploadHub::inputLabel(const std::vector<std::string>& paths) const {
    bool singleIsFolder = false;
    if (paths.size() == 1) {
        try {
            const auto status = POSIX::fileStatus(
                standardizePath(paths.front(), POSIX::currentDirectory().value_or("/")), false);
            // A symbolic link counts as a file here, even when it points to a folder.
            singleIsFolder = status.isDirectory && !status.isSymbolicLink;
        } catch (...) {
            // A path that cannot be looked at is labelled as a file; sending it reports the fault.
            singleIsFolder = false;
        }
    }
    return DerivedUploadLabel::derive(paths, options_.platform, singleIsFolder, "C:", options_.locale);
}

Async<std::optional<std::string>> UploadHub::localPath(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<std::optional<std::string>> {
        co_return co_await self->files_.localPath(id);
    });
}

Async<void> UploadHub::reveal(std::string id) {
    // Ends quietly only when the path is known and the file is really there. Otherwise the entry
    // is marked missing and the caller gets a failure that names the file.
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        const auto path = co_await self->files_.localPath(id);
        if (path && !path->empty() && co_await self->files_.isOnDisk(id)) {
            self->options_.showItemInFolder(*path);
            co_return;
        }
        self->markMissing(id);
        // An entry that is hidden or gone is not found, so the name then comes from the last part
        // of the path, if a path was known.
        const auto item = self->findItem(id);
        const auto name = item ? item->name : pathBaseName(path.value_or(""));
        throw UploadFailure(HubItemFiles::missingFileMessage(name));
    });
}

// Makes room for files added again: entries that may be replaced are matched with the new paths
// through their local paths, those that can go are removed here, and the photo ids left for
// prepare() are returned. With no paths or no candidates it ends before looking up local paths.
Async<std::vector<std::string>> UploadHub::allItems(const std::set<std::string>& paths,
                                                    const std::set<std::string>& photoPaths) {
    if (paths.empty()) {
        co_return std::vector<std::string>{};
    }
    const auto lists = items();
    // items() leaves hidden entries out, so they are passed separately; without them an entry
    // whose removal is still running would go unnoticed.
    const auto candidates = HubIntake::replaceable(lists.session, lists.others, hiddenItems());
    if (candidates.empty()) {
        co_return std::vector<std::string>{};
    }
    const auto local = co_await files_.localPaths(candidates);
    auto replacement = HubIntake::replacement(candidates, local, paths, photoPaths);
    if (!replacement.removed.empty()) {
        co_await removeEntries(std::move(replacement.removed), {});
    }
    co_return replacement.handedPhotos;
}

// Changes neither half; it only adds ids to sentBefore_. The session's skipped entries that are
// not in knownIds are compared by local path with photos outside the session and with hidden ones.
// If a and b were known and the half now holds a, b and c, only c can be marked.
Async<void> UploadHub::halfStates(const std::set<std::string>& knownIds) {
    const auto lists = items();
    const auto fresh = HubIntake::freshSkips(lists.session, knownIds);
    if (fresh.empty()) {
        co_return;
    }
    const auto confirmed = HubIntake::confirmedPhotos(lists.others, hiddenItems());
    // The comparison needs the local paths of both groups, so they are looked up in one call.
    auto all = fresh;
    all.insert(all.end(), confirmed.begin(), confirmed.end());
    const auto local = co_await files_.localPaths(all);
    for (auto& id : HubIntake::sentBefore(fresh, confirmed, local)) {
        sentBefore_.insert(std::move(id));
    }
}

// ---- item commands ----

Async<void> UploadHub::cancel(std::string id) {
    // Does not join the chain, so an item can be cancelled while a long operation is still
    // running.
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        if (HubItemFiles::isVideoId(id)) {
            co_await self->videos_->cancel(id);
        } else {
            co_await self->photos_->cancel(id);
        }
        // With one file fewer the storage block may no longer hold, so the status is looked at
        // again.
        if (self->conditions_.storageBlock) {
            self->scheduleStatusTask();
        }
    });
}

Async<void> UploadHub::retry(std::string id) {
    // There are two routes. An entry of its half's current batch is retried by that half; any
    // other is taken out and added again through reviewLabelled() on the chain.
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        const auto lists = self->items();
        const auto entry = std::find_if(lists.session.begin(), lists.session.end(),
                                        [&](const UploadItem& item) { return item.id == id; });
        const bool video = HubItemFiles::isVideoId(id);
        // Both sides must name the same batch. With an entry of batch b1 and a half now at b2, or
        // with no current batch at all, this is false and the file is added again below.
        if (entry != lists.session.end() && (video ? lists.video : lists.photo).currentBatchId ==
                                                std::optional<std::string>(entry->batchId)) {
            const auto name = entry->name;
            if (!co_await self->files_.isOnDisk(id)) {
                self->markMissing(id);
                throw UploadFailure(HubItemFiles::missingFileMessage(name));
            }
            // Waits for the long operations already called, but only after the file was found, so
            // a missing file is reported without that wait.
            co_await self->chain_.drained();
            self->preflightBlockError();
            self->missing_.erase(id);
            if (self->batches_.session()) {
                self->batches_.session()->armed = true;
            }
            if (video) {
                // A failed video retry goes to handleFailure() instead of straight to the caller.
                const auto failure = (co_await attempt(self->videos_->retry(id, false))).error();
                if (failure) {
                    co_await self->handleFailure(failure);
                }
            } else {
                auto op = [self, id]() -> Async<void> {
                    co_await self->startIfReady(
                        [self, id]() -> Async<void> { co_await self->photos_->retry(id); });
                    co_await self->resumePhotoHalf();
                };
                co_await self->guardedStart(op, op, false);
            }
            co_return;
        }
        const auto found = self->findItem(id);
        // An unknown id also takes this route and ends quietly: reviewLabelled() finds no entry to
        // keep and returns. Only a known entry whose file is gone leads to the failure below.
        if (!found || co_await self->files_.isOnDisk(found->id)) {
            co_await self->chain_.run([self, id]() -> Async<void> { co_await self->reviewLabelled({id}); });
            co_return;
        }
        self->markMissing(found->id);
        throw UploadFailure(HubItemFiles::missingFileMessage(found->name));
    });
}

Async<void> UploadHub::retryFailed() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->chain_.drained();
        // Read after the chain has drained, so the list includes what the earlier operations left
        // behind.
        const auto lists = self->items();
        std::vector<UploadItem> failed;
        for (const auto& item : lists.session) {
            if (item.status == UploadItemStatus::failed || item.status == UploadItemStatus::interrupted) {
                failed.push_back(item);
            }
        }
        if (failed.empty()) {
            co_return;
        }
        std::vector<std::string> older;
        std::set<UploadMediaKind> current;
        for (const auto& item : failed) {
            const auto& half = HubItemFiles::isVideoId(item.id) ? lists.video : lists.photo;
            // Splits the failed entries by batch. If the photo half is at p2 and has failed
            // entries x in p1 and y in p2, `older` gets x and `current` gets the photo kind. No id
            // is kept for y, since the half retries its failed files itself.
            if (!half.currentBatchId || *half.currentBatchId != item.batchId) {
                older.push_back(item.id);
            } else {
                current.insert(HubItemFiles::isVideoId(item.id) ? UploadMediaKind::video
                                                                : UploadMediaKind::photo);
            }
        }
        self->preflightBlockError();
        if (self->batches_.session()) {
            self->batches_.session()->armed = true;
        }
        auto op = [self, current]() -> Async<void> {
            co_await self->onBoth([self, current](UploadMediaKind kind,
                                                  const UploadQueueState&) -> std::optional<HalfOperation> {
                // Answering nothing leaves that half alone when its current batch has no failed
                // entry.
                if (current.count(kind) == 0) {
                    return std::nullopt;
                }
                if (kind == UploadMediaKind::photo) {
                    return HalfOperation([self]() -> Async<void> { co_await self->photos_->retryFailed(); });
                }
                return HalfOperation([self]() -> Async<void> { co_await self->videos_->retryFailed(); });
            });
        };
        co_await self->guardedStart(op, op, false);
        // Older entries wait until the current batches were retried, because adding them again
        // changes the halves the split above was made from.
        if (!older.empty()) {
            co_await self->chain_.run(
                [self, older]() -> Async<void> { co_await self->reviewLabelled(older); });
        }
    });
}

Async<void> UploadHub::remove(std::string id) {
    // Goes straight to the half, without the chain and without hiding the entry first as
    // removeEntries() does.
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        if (HubItemFiles::isVideoId(id)) {
            co_await self->videos_->remove(id);
        } else {
            co_await self->photos_->remove(id);
        }
        self->missing_.erase(id);
        co_await self->nudgeStalledHalves();
        // dropBatchLabels() decides from the mirror, so the mirror is refreshed first. With the
        // removed entry still in it, an emptied session would stay open.
        self->refreshMirror();
        self->dropBatchLabels();
        self->scheduleEmit();
    });
}

Async<void> UploadHub::discardReady(std::optional<UploadMediaKind> kind) {
    return isolated([self = shared_from_this(), kind]() -> Async<void> {
        co_await self->activate();
        // The ready entries are picked inside the chain's turn, so files from adds called earlier
        // are included once their review is done.
        co_await self->chain_.run([self, kind]() -> Async<void> {
            const auto lists = self->items();
            std::vector<UploadItem> ready;
            for (const auto& item : lists.session) {
                if (item.status == UploadItemStatus::ready && (!kind || item.kind == *kind)) {
                    ready.push_back(item);
                }
            }
            if (ready.empty()) {
                co_return;
            }
            // When nothing but cancelled and skipped entries would remain, the whole session is
            // removed. With one ready, one cancelled and one skipped entry all three go; with a
            // finished upload among them, only the ready one does. A ready entry of the kind not
            // asked for also makes this false.
            const bool onlyLeftovers =
                std::all_of(lists.session.begin(), lists.session.end(), [&](const UploadItem& item) {
                    const bool inReady = std::any_of(ready.begin(), ready.end(),
                                                     [&](const UploadItem& r) { return r.id == item.id; });
                    return inReady || item.status == UploadItemStatus::cancelled ||
                           item.status == UploadItemStatus::skipped;
                });
            co_await self->removeEntries(onlyLeftovers ? lists.session : ready, {});
            const auto after = self->items();
            // The failed check matters as long as ready photos remain, for instance when only
            // videos were discarded, so it is cleared only once none is left.
            if (std::none_of(after.session.begin(), after.session.end(), [](const UploadItem& item) {
                    return item.kind == UploadMediaKind::photo && item.status == UploadItemStatus::ready;
                })) {
                self->conditions_.checkFailed.reset();
            }
            co_await self->nudgeStalledHalves();
            self->refreshMirror();
            self->dropBatchLabels();
            self->scheduleEmit();
        });
    });
}

Async<void> UploadHub::requeue(std::vector<std::string> ids) {
    return isolated([self = shared_from_this(), ids]() -> Async<void> {
        co_await self->activate();
        co_await self->chain_.run([self, ids]() -> Async<void> { co_await self->reviewLabelled(ids); });
    });
}

// Takes the named entries out and adds their files again, under their old label where they share
// one. Its callers run it inside chain_.run(), as review() needs.
Async<void> UploadHub::reviewLabelled(std::vector<std::string> ids) {
    const std::set<std::string> wanted(ids.begin(), ids.end());
    const auto lists = items();
    std::vector<UploadItem> kept;
    for (const auto* list : {&lists.session, &lists.others}) {
        for (const auto& item : *list) {
            // Ids of entries still in progress are passed over silently; a photo that is not
            // confirmed may be added again whatever its status.
            if (wanted.count(item.id) > 0 && (HubIntake::isEnded(item.status) ||
                                              (item.kind == UploadMediaKind::photo && item.unconfirmed))) {
                kept.push_back(item);
            }
        }
    }
    // Uploading starts by itself only if no ready file of the session is waiting and no other add
    // is pending; with waiting_ at 1 the sum is 1 and it does not. This is settled before the
    // entries are removed and the files become ready again.
    const bool start =
        std::none_of(lists.session.begin(), lists.session.end(),
                     [](const UploadItem& item) { return item.status == UploadItemStatus::ready; }) &&
        waiting_ + enqueuing_ == 0;
    const auto local = co_await files_.localPaths(kept);
    std::vector<UploadItem> remaining;
    std::vector<std::string> paths;
    for (const auto& item : kept) {
        // A file without a usable path keeps its old entry and is marked missing; the others go on
        // without it.
        auto found = local.find(item.id);
        if (found != local.end() && !found->second.empty() && files_.isFile(found->second)) {
            remaining.push_back(item);
            paths.push_back(found->second);
        } else {
            missing_.insert(item.id);
        }
    }
    scheduleEmit();
    if (remaining.empty()) {
        co_return;
    }
    std::optional<DerivedUploadLabel> label;
    {
        // The old label is reused only if all entries belong to one group. A missing label counts
        // as a group of its own, so g1 together with an unlabelled entry gives two and no label.
        // If all are unlabelled there is one group, but `first` is empty, so again no label.
        std::set<std::optional<std::string>> groups;
        std::optional<UploadLabel> first;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            auto stored = options_.labels->label(remaining[i].batchId);
            groups.insert(stored ? std::optional<std::string>(stored->groupId) : std::nullopt);
            if (i == 0) {
                first = stored;
            }
        }
        if (groups.size() == 1 && first) {
            label = DerivedUploadLabel{first->label, first->source};
        }
    }
    // The old entries go before the files are added, so review() does not meet them as entries to
    // replace.
    co_await removeEntries(remaining, {});
    for (const auto& item : remaining) {
        missing_.erase(item.id);
    }
    // Rejoins an open session and leaves its label alone. The label found above counts only if a
    // new session has to begin.
    co_await review(paths, std::nullopt, label, ReviewFlags{true, true, start}, std::nullopt);
}

// Removes entries from both halves and answers how many were removed and how many skipped, in that
// order.
Async<std::pair<int, int>> UploadHub::removeEntries(std::vector<UploadItem> entries,
                                                    std::function<Async<void>()> beforeChunk) {
    if (entries.empty()) {
        co_return std::pair{0, 0};
    }
    std::vector<std::string> photoIds;
    std::vector<std::string> videoIds;
    for (const auto& entry : entries) {
        // Hidden before the halves are asked, so items() leaves the entries out at once, however
        // long the removal takes.
        hidden_.insert(entry.id);
        (HubItemFiles::isVideoId(entry.id) ? videoIds : photoIds).push_back(entry.id);
    }
    scheduleEmit();
    UploadRemoveCounts total;
    if (!videoIds.empty()) {
        const auto counts = co_await videos_->removeMany(videoIds);
        total.removed += counts.removed;
        total.skipped += counts.skipped;
    }
    // Only the photo half takes `beforeChunk`, which lets the caller do something between the
    // parts of a long removal.
    if (!photoIds.empty()) {
        const auto counts = co_await photos_->removeMany(photoIds, beforeChunk);
        total.removed += counts.removed;
        total.skipped += counts.skipped;
    }
    // All entries are shown again, whatever the counts say: removed ones are no longer in the
    // halves, and skipped ones must reappear.
    for (const auto& entry : entries) {
        hidden_.erase(entry.id);
    }
    forgetGoneMarks();
    scheduleEmit();
    co_return std::pair{total.removed, total.skipped};
}

void UploadHub::forgetGoneMarks() {
    const auto mirror = mirror_->read();
    std::set<std::string> present;
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            present.insert(item.id);
        }
    }
    trackStates(mirror.photo(), mirror.video());
    // erase() answers the next position, so the loop moves on without touching a freed one. With a
    // and b marked and only b still in a half, b remains.
    for (auto it = missing_.begin(); it != missing_.end();) {
        it = present.count(*it) == 0 ? missing_.erase(it) : std::next(it);
    }
}

// Removes groups of earlier uploads, then the labels of batches left without entries. The answer
// is the number of entries that were skipped, so 0 means everything went.
Async<int> UploadHub::forget(std::vector<EarlierUpload> earlier) {
    std::vector<UploadItem> entries;
    for (const auto& group : earlier) {
        entries.insert(entries.end(), group.items.begin(), group.items.end());
    }
    if (entries.empty()) {
        co_return 0;
    }
    auto link = link_;
    // This removal is not on the chain; before each part it waits for the chain to drain, so long
    // operations get their turn in between. The weak link keeps the callback from holding the hub,
    // and once the hub is gone it does nothing. The wait is moved to the hub's executor, where
    // chain_ belongs.
    const auto counts = co_await removeEntries(entries, [link]() -> Async<void> {
        if (auto hub = link->get()) {
            co_await onExecutor(hub->executor(), [hub]() -> Async<void> { co_await hub->chain_.drained(); });
        }
    });
    const auto lists = items();
    // Read after the removal, so a batch with skipped entries keeps its label. If b1 is empty and
    // b2 still holds one entry, only b1 goes into `gone`.
    std::set<std::string> live;
    for (const auto& item : lists.others) {
        live.insert(item.batchId);
    }
    std::vector<std::string> gone;
    for (const auto& group : earlier) {
        for (const auto& batchId : group.batchIds) {
            if (live.count(batchId) == 0) {
                gone.push_back(batchId);
            }
        }
    }
    if (!gone.empty()) {
        options_.labels->remove(gone);
    }
    scheduleEmit();
    co_return counts.second;
}

bool UploadHub::isHalfStalled(const HubHalf& half) const {
    return HubStartRule::isStalled(half, conditions_.checkFailed.has_value());
}

// Starts all the nudges first and then awaits each one, so a failure in one half does not keep the
// other from being nudged.
Async<void> UploadHub::nudgeHalves(std::vector<HubHalf> halves) {
    auto self = shared_from_this();
    std::vector<Task<void>> children;
    for (const auto& half : halves) {
        if (half.queue == UploadMediaKind::video) {
            children.push_back(detached([self]() -> Async<void> { co_await self->videos_->start(); }));
        } else {
            // A photo half with interrupted files is started; otherwise resuming it is enough.
            const bool interrupted = half.state.counts.count(UploadItemStatus::interrupted) > 0;
            children.push_back(detached([self, interrupted]() -> Async<void> {
                if (interrupted) {
                    co_await self->photos_->start();
                } else {
                    co_await self->photos_->resume();
                }
            }));
        }
    }
    for (auto& child : children) {
        try {
            co_await child;
        } catch (...) {
            // A nudge is a hint; the half's own state tells what came of it.
        }
    }
}

Async<void> UploadHub::nudgeStalledHalves() {
    // halves() is empty without a session, so nothing is nudged then.
    std::vector<HubHalf> stalled;
    for (auto& half : halves()) {
        if (isHalfStalled(half)) {
            stalled.push_back(std::move(half));
        }
    }
    if (!stalled.empty()) {
        co_await nudgeHalves(std::move(stalled));
    }
}

void UploadHub::pruneHistory() {
    const auto account = options_.account();
    // Without an account, its labels cannot be told from those of others, so nothing is pruned.
    if (!account) {
        return;
    }
    const auto mirror = mirror_->read();
    std::set<std::string> live;
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            live.insert(item.batchId);
        }
    }
    const double now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(options_.now().time_since_epoch()).count());
    // Answers true for labels to keep: those of batches still in a half and those of another
    // account. A label without an account id has no such protection once its batch is gone.
    options_.labels->prune(now, [&](const std::string& batchId, const UploadLabel& label) {
        return live.count(batchId) > 0 || (label.accountId && *label.accountId != account->id);
    });
}

// ---- batch sessions and labels ----

void UploadHub::trackStates(const UploadQueueState& photo, const UploadQueueState& video) {
    // items() and halves() come through here before they sort by batch, so a batch that a half has
    // just begun is already joined to the session. The intake flag must stay the same as in
    // sessionBusy().
    if (batches_.track(photo, video, enqueuing_ >= 1 || intake_.has_value())) {
        connection_->reset();
    }
}

bool UploadHub::sessionBusy(const UploadQueueState& photo, const UploadQueueState& video) const {
    return batches_.busy(photo, video, enqueuing_ >= 1 || intake_.has_value());
}

void UploadHub::beginSession(const std::string& label, UploadSource source) {
    const auto mirror = mirror_->read();
    batches_.begin(label, source, mirror.photo(), mirror.video());
    // Conditions and the interruption belong to the session before, so they are cleared before the
    // new one reports anything.
    clearConditions();
    interruption_.reset();
}

void UploadHub::resetTracking() {
    batches_.end();
    clearConditions();
    interruption_.reset();
}

void UploadHub::dropBatchLabels() {
    // An add that is waiting or under way may still join this session, so an empty session is kept
    // until none is left.
    if (!batches_.session() || enqueuing_ + waiting_ != 0) {
        return;
    }
    const auto lists = items();
    // items() runs trackStates(), which updates batches_, so the session is checked again before
    // it is used.
    if (!batches_.session() || !lists.session.empty()) {
        return;
    }
    // Copied before resetTracking() ends the session that owns the list.
    const auto batchOrder = batches_.session()->batchOrder;
    resetTracking();
    options_.labels->remove(batchOrder);
}

void UploadHub::clearConditions() {
    conditions_.clear();
    // This mark lives in the mirror, not in conditions_, so it needs clearing of its own.
    mirror_->change([](HubMirror::Value& value) { value.duplicateCheckUnavailable = false; });
    connection_->stopPolling();
    connection_->reset();
}

// Sorts one reading of the mirror into the session's entries and the others, photos before videos.
// Hidden entries are missing from both lists but are still in the `photo` and `video` states
// returned with them.
UploadHub::ItemLists UploadHub::items() {
    const auto mirror = mirror_->read();
    trackStates(mirror.photo(), mirror.video());
    ItemLists lists{mirror.photo(), mirror.video(), {}, {}};
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            if (hidden_.count(item.id) > 0) {
                continue;
            }
            if (batches_.holdsBatch(item.batchId)) {
                lists.session.push_back(item);
            } else {
                lists.others.push_back(item);
            }
        }
    }
    return lists;
}

std::vector<HubHalf> UploadHub::halves() {
    const auto mirror = mirror_->read();
    trackStates(mirror.photo(), mirror.video());
    std::vector<HubHalf> result;
    if (!batches_.session()) {
        return result;
    }
    // A half counts only while its state belongs to the session; one still showing an older batch
    // is left out.
    if (batches_.holds(mirror.photo())) {
        result.push_back({UploadMediaKind::photo, mirror.photo()});
    }
    if (batches_.holds(mirror.video())) {
        result.push_back({UploadMediaKind::video, mirror.video()});
    }
    return result;
}

// The counterpart of items(): only entries that are hidden and still in a half. Hidden ids the
// halves have already dropped give nothing.
std::vector<UploadItem> UploadHub::hiddenItems() const {
    std::vector<UploadItem> result;
    if (hidden_.empty()) {
        return result;
    }
    const auto mirror = mirror_->read();
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            if (hidden_.count(item.id) > 0) {
                result.push_back(item);
            }
        }
    }
    return result;
}

// Looks through the session before the other entries and answers a copy. A hidden entry is not
// found.
std::optional<UploadItem> UploadHub::findItem(const std::string& id) {
    const auto lists = items();
    for (const auto* list : {&lists.session, &lists.others}) {
        for (const auto& item : *list) {
            if (item.id == id) {
                return item;
            }
        }
    }
    return std::nullopt;
}

std::vector<EarlierUpload> UploadHub::earlierUploadGroups() {
    const auto merged = mergeHalves(mirror_->read());
    return earlierUploads(merged.earlier, options_.timeZone, *options_.labels);
}

Async<std::vector<UploadItem>> UploadHub::earlierItems(std::string groupId) {
    return isolated([self = shared_from_this(), groupId]() -> Async<std::vector<UploadItem>> {
        for (auto& earlier : self->earlierUploadGroups()) {
            if (earlier.group.id == groupId) {
                // A group can span several batches, so the returned entries carry the group's id
                // instead. If g covers b1 and b2, they all answer g; the halves' own entries keep
                // their batch ids.
                for (auto& item : earlier.items) {
                    item.batchId = groupId;
                }
                co_return earlier.items;
            }
        }
        co_return std::vector<UploadItem>{};
    });
}

Async<UploadRemoveResult> UploadHub::removeHistoryGroup(std::string groupId) {
    return isolated([self = shared_from_this(), groupId]() -> Async<UploadRemoveResult> {
        co_await self->activate();
        for (auto& earlier : self->earlierUploadGroups()) {
            if (earlier.group.id == groupId) {
                co_return UploadRemoveResult{co_await self->forget({earlier})};
            }
        }
        // An unknown group answers 0, the same as a group removed without skips.
        co_return UploadRemoveResult{0};
    });
}

Async<UploadRemoveResult> UploadHub::clearHistory() {
    return isolated([self = shared_from_this()]() -> Async<UploadRemoveResult> {
        co_await self->activate();
        co_return UploadRemoveResult{co_await self->forget(self->earlierUploadGroups())};
    });
}

Async<UploadPreferences> UploadHub::setPreferences(UploadPreferencesInput input) {
    return isolated([self = shared_from_this(), input]() -> Async<UploadPreferences> {
        co_await self->activate();
        // Read before the update and compared with what the update answers, not with the input.
        // Going from 3 to 5 tells the photo half 5; an input that leaves it at 3 makes no call.
        const int before = self->options_.preferences->get().concurrency;
        const auto now = co_await self->options_.preferences->update(input);
        if (now.concurrency != before) {
            co_await self->photos_->setConcurrency(now.concurrency);
        }
        self->scheduleEmit();
        co_return now;
    });
}

} // namespace korvane
