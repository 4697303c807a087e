/*
 * Joins a photo half and a video half into one upload queue: it merges their mirrored states,
 * sends the result to event and notification streams, and hands commands to helper objects that
 * call back into it. Commands run isolated on the hub's executor, and those that rely on the
 * halves' states first await `activate`, which attaches the listeners once. A change in a half
 * wakes the hub, `scheduleEmit` decides whether to emit at once, and `emitState` merges, judges
 * and sends. Long operations take turns on `chain_`, and `dispose` takes the whole apart in a
 * fixed order.
 */
#include "KorvaneTransfer/hub/UploadHub.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/history/UploadLabelWording.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/HubMergedState.h"
#include "KorvaneTransfer/merge/MergedTransfers.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace korvane {

bool isRegularFile(const std::string& path) {
    try {
        return POSIX::fileStatus(path, true).isRegularFile;
    } catch (...) {
        // What cannot be looked at cannot be sent: it is no file to the caller.
        return false;
    }
}

// The base is built before the member, so the message is made while `cause` is still intact; the
// move into `cause_` comes after it.
CheckRefusal::CheckRefusal(std::exception_ptr cause)
    : Error(uploadErrorMessage(cause, ""))
    , cause_(std::move(cause)) {}

namespace {

// How long the hub waits, settled, before it gives freed memory back: past the queue's last save
// after a batch or a review, whose copies of the queue are among what goes back.
constexpr Clock::Duration settledRelease = std::chrono::seconds(3);

// What the caller left out: the shared clock, settings in memory, a labels store of its own, the
// system's dates and the module's poll timer.
TransferHubOptions completed(TransferHubOptions options, Executor& base) {
    // The clock is settled first because the default labels store and the default poll timer below
    // are both built on it.
    if (!options.clock) {
        options.clock = &ContinuousClock::shared();
    }
    Clock& clock = *options.clock;
    if (!options.preferences) {
        options.preferences = std::make_shared<InMemoryUploadPreferences>(UploadPreferences(8, false, false));
    }
    if (!options.labels) {
        options.labels = std::make_shared<UploadLabelsStore>(
            std::nullopt, std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock,
            ThreadPool::shared());
    }
    if (!options.now) {
        options.now = [] { return std::chrono::system_clock::now(); };
    }
    if (!options.intervalTimer) {
        // The callback holds references to the clock and the executor, so both must outlive the
        // options and whatever timer is made from them.
        options.intervalTimer = [&clock, &executor = base](Clock::Duration interval,
                                                           std::function<void()> action) {
            return systemIntervalTimer(interval, std::move(action), clock, executor);
        };
    }
    return options;
}

int countOf(const UploadQueueState& state, UploadItemStatus status) {
    return state.counts.count(status);
}

} // namespace

// The hub has to be owned by a shared pointer, because its commands call `shared_from_this`. The
// link that callbacks use cannot be set in the constructor, where no owner exists yet; `activate`
// sets it.
std::shared_ptr<UploadHub> UploadHub::make(std::shared_ptr<TransferPhotoHalf> photos,
                                           std::shared_ptr<TransferVideoHalf> videos,
                                           TransferHubOptions options, Executor& base) {
    return std::shared_ptr<UploadHub>(
        new UploadHub(std::move(photos), std::move(videos), std::move(options), base));
}

// Helpers receive `*this` and the addresses of sibling members while the hub is still being built,
// so their constructors may store these but must not call through them. Members are initialized in
// the order of their declaration, so `options_` has to be declared ahead of `clock_`, `files_` and
// the helpers, which read the completed options.
UploadHub::UploadHub(std::shared_ptr<TransferPhotoHalf> photos, std::shared_ptr<TransferVideoHalf> videos,
                     TransferHubOptions options, Executor& base)
    : Actor(base)
    , photos_(std::move(photos))
    , videos_(std::move(videos))
    , options_(completed(std::move(options), base))
    , files_(photos_, videos_, options_.isFile)
    , clock_(*options_.clock)
    , emission_(clock_, executor(), options_.emitInterval,
                [link = link_] {
                    // The callback holds the link and not the hub, so a timer that fires after the
                    // hub has gone finds nothing and does nothing.
                    if (auto hub = link->get()) {
                        hub->emitTimerFired();
                    }
                })
    , settled_(clock_, executor(), settledRelease,
               [] { WorkerPool::shared().executor().post(releaseFreedMemory); })
    , chain_(executor())
    , listeners_(photos_, videos_, mirror_, changes_)
    , batches_(HubBatches::Context{.labels = options_.labels,
                                   .account = options_.account,
                                   .now = options_.now,
                                   .locale = options_.locale})
    , removal_(HubRemoval::Context{.photos = photos_, .videos = videos_, .labels = options_.labels}, *this)
    , reconnection_(executor(), reconnectionContext(), *this)
    , halfStarts_(executor(), HubHalfStarts::Context{.photos = photos_}, *this)
    , startGuard_(
          HubStartGuard::Context{
              .photos = photos_, .conditions = &conditions_, .chain = &chain_, .words = options_.words},
          *this)
    , starts_(startSequenceContext(), *this)
    , intakeReview_(executor(), intakeReviewContext(), *this)
    , actions_(executor(), itemActionsContext(), *this)
    , afterChange_(afterChangeContext(), *this) {
    // The hub owns the watch that will hold these hooks. An owning pointer to the hub inside them
    // would close a cycle and neither would be destroyed, so each hook looks the hub up when it is
    // called.
    ConnectionWatch::Hooks hooks;
    hooks.isOnline = options_.isOnline;
    hooks.onLost = [link = link_](const std::string& detail, UploadFailureCause cause, bool retrying) {
        if (auto hub = link->get()) {
            // The watch reports a loss only from `observe`, inside the hub's own emission.
            hub->assertIsolated();
            hub->reconnection_.lost(detail, cause, retrying);
        }
    };
    hooks.onFailedWhileStopped = [link = link_](const std::vector<std::string>& ids) {
        if (auto hub = link->get()) {
            hub->reconnection_.failedWhileStopped(ids);
        }
    };
    hooks.onBack = [link = link_] {
        if (auto hub = link->get()) {
            hub->reconnection_.back();
        }
    };
    connection_ =
        ConnectionWatch::make(std::move(hooks), options_.onlinePollInterval, options_.intervalTimer);
    // Remembered so that `handleAuthChange` can tell a change of account from a repeated report of
    // the same one.
    if (auto account = options_.account()) {
        accountId_ = account->id;
    }
}

UploadHub::~UploadHub() = default;

// ---- lifecycle ----

Async<void> UploadHub::activate() {
    assertIsolated();
    // Callers that arrive together share one attach: `listening_` is set below before the first
    // suspension, so a second call waits for the same task instead of subscribing again.
    if (listening_) {
        co_await listening_;
        co_return;
    }
    // Reached when the hub was disposed before it ever listened; the caller goes on without
    // subscriptions.
    if (disposed_) {
        co_return;
    }
    // The link has to be set before the attach, because a half calls its listener at once with the
    // current state and the resulting wake looks the hub up.
    link_->set(shared_from_this());
    listening_ = detached([self = shared_from_this()]() -> Async<void> { co_await self->attach(); });
    co_await listening_;
}

Async<void> UploadHub::attach() {
    // Each wake reaches the hub through its weak link and runs its step on the hub's strand.
    auto wake = [link = link_](void (UploadHub::*step)()) {
        return [link, step] {
            if (auto hub = link->get()) {
                hub->detached([link, step]() -> Async<void> {
                    // Looked up again because the hub may have gone between the wake and the run;
                    // the queued task owns just the link.
                    if (auto hub = link->get()) {
                        ((*hub).*step)();
                    }
                    // Makes the lambda a coroutine; without it the body would return no `Async` at
                    // all.
                    co_return;
                });
            }
        };
    };
    co_await listeners_.attach(HalfSubscriptions::Wakes{
        wake(&UploadHub::markChanged), wake(&UploadHub::yieldEvent), wake(&UploadHub::scheduleEmit)});
}

Async<void> UploadHub::listen() {
    return isolated(&UploadHub::activate);
}

Async<Channel<TransferEvent>> UploadHub::events() {
    // `self` keeps the hub alive until the coroutine ends, across each suspension inside it; a
    // bare `this` would not. The other commands capture it for the same reason.
    return isolated([self = shared_from_this()]() -> Async<Channel<TransferEvent>> {
        co_await self->activate();
        // No suspension lies between merging the state and opening the stream, so an emission on
        // the hub's executor cannot slip in between the first element and the ones that follow.
        co_return self->streams_.openEvents(TransferEvent::changed(self->mergedState()));
    });
}

Async<Channel<TransferNotification>> UploadHub::notifications() {
    return isolated([self = shared_from_this()]() -> Async<Channel<TransferNotification>> {
        co_await self->activate();
        co_return self->streams_.openNotifications();
    });
}

Async<void> UploadHub::dispose() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        // Raised before the first wait, so that from here on emissions and storage rechecks are
        // refused. An attach under way is awaited so that `detach` meets complete subscriptions.
        // Then the sources of change stop, then the timers, and the streams finish before the
        // chain and the helpers wind down, so what their last operations change is no longer sent.
        self->disposed_ = true;
        if (self->listening_) {
            co_await self->listening_;
        }
        co_await self->listeners_.detach();
        self->connection_->stopPolling();
        co_await self->emission_.shutdown();
        co_await self->settled_.shutdown();
        self->streams_.finish();
        co_await self->chain_.shutdown();
        co_await self->reconnection_.shutdown();
        co_await self->halfStarts_.shutdown();
        co_await self->intakeReview_.shutdown();
        co_await self->actions_.shutdown();
        // What the hub started (restarts, put-backs, emissions) ends before dispose does, and a
        // callback of a half that arrives later starts nothing.
        co_await self->detachedWork().shutdown();
    });
}

Async<void> UploadHub::stop() {
    return dispose();
}

Async<void> UploadHub::restore() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->videos_->restore();
        // The count belongs to the restore just made, so the two calls must stay in this order.
        // One interrupted video is enough to mark the whole queue as cut off by a relaunch.
        if (co_await self->videos_->restoredInterrupted() > 0) {
            self->interruption_ = UploadInterruption::relaunch;
        }
    });
}

Async<void> UploadHub::resumeRestored() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // The failure is caught here and given to the start sequence, which treats it like that of
        // a half that failed to start; the caller sees an exception only if that handling throws
        // one.
        const auto failure = (co_await attempt(self->photos_->resumeRestored())).error();
        if (failure) {
            co_await self->starts_.handleFailure(failure);
        }
    });
}

Async<void> UploadHub::handleAuthChange() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // Both ids are read before the halves are told, because those calls suspend and the
        // comparison below must be about the change that brought us here.
        const auto old = self->accountId_;
        std::optional<std::string> now;
        if (auto account = self->options_.account()) {
            now = account->id;
        }
        co_await self->videos_->handleAccountChange();
        co_await self->photos_->handleAuthChange();
        if (old != now) {
            self->accountId_ = now;
            // The mirrored storage answer was measured for the previous account and must not be
            // shown for the next one.
            self->mirror_->change([](HubMirror::Value& value) { value.storage.reset(); });
            self->starts_.cancelPendingStart();
            // From account A to B, tracking is reset and no interruption remains. From A to
            // nobody, the session stays and is marked as stopped by the sign-out. From nobody to
            // A, session and interruption are left as they are, and just the storage answer and
            // the pending start are dropped.
            if (old) {
                if (now) {
                    self->resetTracking();
                    self->interruption_.reset();
                } else {
                    self->interruption_ = UploadInterruption::signOut;
                }
            }
        }
        self->pruneHistory();
        self->scheduleEmit();
    });
}

Async<void> UploadHub::preferAccountStorage() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // With the mirrored answer gone, `currentStorage` has the account's own figure left to go
        // by.
        self->mirror_->change([](HubMirror::Value& value) { value.storage.reset(); });
        self->scheduleEmit();
    });
}

Async<void> UploadHub::signOut() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // The pending start is dropped and the reason recorded before the halves are told: their
        // sign-out suspends, and a state emitted meanwhile should already say why the queue stands
        // still.
        self->starts_.cancelPendingStart();
        self->interruption_ = UploadInterruption::signOut;
        co_await self->videos_->signOut();
        co_await self->photos_->signOut();
        self->scheduleEmit();
    });
}

Async<void> UploadHub::clearFailed() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->photos_->clearFailed();
        co_await self->videos_->clearFailed();
        // Comes after both halves are done, since the clearing may have taken the session's last
        // items; an emptied session then loses its tracking and its labels.
        self->dropBatchLabels();
        self->scheduleEmit();
    });
}

Async<void> UploadHub::clearFinished() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->photos_->clearFinished();
        co_await self->videos_->clearFinished();
        self->dropBatchLabels();
        self->scheduleEmit();
    });
}

Async<UploadQueueState> UploadHub::state() {
    return isolated(&UploadHub::mergedState);
}

Async<std::optional<UploadReviewProgress>> UploadHub::reviewProgress() {
    return isolated(&UploadHub::currentReviewProgress);
}

HubAfterChange::Context UploadHub::afterChangeContext() {
    return HubAfterChange::Context{
        .photos = photos_,
        .videos = videos_,
        .preferences = options_.preferences,
        .batches = &batches_,
        .actions = &actions_,
        .halfStarts = &halfStarts_,
        .starts = &starts_,
        .words = options_.words,
    };
}

std::shared_ptr<void> UploadHub::holder() {
    // Ownership without the type: whoever keeps the result keeps the hub alive. It is null when
    // the link finds no hub.
    return link_->get();
}

void UploadHub::reportError(std::exception_ptr failure, const std::string& what) {
    options_.reportError(std::move(failure), what);
}

// ---- the merged state ----

MergedTransfers UploadHub::mergeHalves(const HubMirror::Value& mirror) const {
    MergedTransfers::Inputs inputs;
    if (batches_.session()) {
        inputs.runId = batches_.session()->id;
        inputs.runBatchIds = batches_.session()->batches;
    }
    inputs.missing = actions_.missing();
    inputs.sentBefore = intakeReview_.sentBefore();
    inputs.sentBeforeError = options_.words(UploadNote{.kind = UploadNoteKind::photoSentFromHere});
    inputs.hidden = removal_.hidden();
    // The lock covers the merge alone, the one step here that uses `merged_`; the inputs are
    // gathered before it is taken.
    std::lock_guard guard(mergedLock_);
    return MergedTransfers::merge(mirror.photo(), mirror.video(), inputs, merged_);
}

// More than a read: `trackStates` may change the session, so it has to run before the merge and
// before `inputs.session` is filled. The tracking, the merge and the photo fields share one mirror
// snapshot, so that they describe the same moment.
UploadQueueState UploadHub::mergedState() {
    const auto mirror = mirror_->read();
    trackStates(mirror.photo(), mirror.video());
    auto merged = mergeHalves(mirror);
    HubMergedState::Inputs inputs;
    // The inputs hold plain pointers to members and to the local snapshot, so they are good for
    // the `compose` call below and must not be kept.
    inputs.session = batches_.session() ? &*batches_.session() : nullptr;
    inputs.conditions = &conditions_;
    inputs.photo = &mirror.photo();
    inputs.photoInSession = batches_.holds(mirror.photo());
    inputs.intakeBusy = intakeReview_.busy();
    inputs.preferences = options_.preferences->get();
    inputs.storage = currentStorage();
    inputs.concurrencyLive = photos_->canSetConcurrencyLive();
    inputs.interruption = interruption_;
    inputs.duplicateCheckUnavailable = mirror.duplicateCheckUnavailable;
    auto m = HubMergedState::compose(std::move(merged.state), inputs);
    // The list is rebuilt from the merge's earlier items, grouped with the time zone and the
    // labels, and replaces whatever the composed state carried.
    m.earlier.clear();
    for (auto& earlier : earlierUploads(merged.earlier, options_.timeZone, *options_.labels)) {
        m.earlier.push_back(std::move(earlier.group));
    }
    return m;
}

std::optional<UploadReviewProgress> UploadHub::currentReviewProgress() {
    // The scan of files being added goes first; the halves' own reviews are combined and shown
    // when it has no progress to report.
    if (auto scanning = intakeReview_.progress()) {
        return scanning;
    }
    const auto mirror = mirror_->read();
    return MergedTransfers::combinedReview(mirror.photoReview, mirror.videoReview);
}

std::optional<UploadStorage> UploadHub::currentStorage() {
    return HubMergedState::storage(mirror_->read().storage, options_.account());
}

bool UploadHub::offersAutoStart() {
    return batches_.session() && HubStartRule::offersAutoStart(mergedState());
}

void UploadHub::refreshBlock() {
    keepProjectedBlock(mergedState());
}

// Answers true when the stored block really changed, so a caller can tell a new block from a
// repeated one. A state that projects no block clears the stored one, which counts as a change
// too.
bool UploadHub::keepProjectedBlock(const UploadQueueState& merged) {
    auto block = merged.projectedStorageBlock();
    if (block == conditions_.storageBlock) {
        return false;
    }
    conditions_.storageBlock = std::move(block);
    return true;
}

void UploadHub::phaseChanged(const UploadQueueState& s) {
    // `observe` spends its mark when it answers true, so a recheck it calls due has to be
    // scheduled by whoever asked, or it is lost.
    if (storageRecheck_.observe(s)) {
        scheduleStatusTask();
    }
}

void UploadHub::scheduleStatusTask() {
    // The order of the two tests matters: a disposed hub returns before it claims. A claim is
    // given back by `recheck` when its turn comes, so several calls before that turn queue a
    // single recheck.
    if (disposed_ || !storageRecheck_.claim()) {
        return;
    }
    chain_.queue([self = shared_from_this()]() -> Async<void> { co_await self->recheck(); });
}

void UploadHub::notify(UploadNotificationEvent event, std::optional<UploadQueueState> s) {
    // The state is merged inside the callback, so that work is done only if `sendNotice` asks for
    // the notice. Since `s` is moved out, the callback may be called once at most.
    streams_.sendNotice([&] { return TransferNotification{event, s ? std::move(*s) : mergedState()}; });
}

void UploadHub::markChanged() {
    changes_->lower();
    scheduleEmit();
}

void UploadHub::yieldEvent() {
    streams_.sendEvent([&] { return TransferEvent::reviewProgress(currentReviewProgress()); });
}

void UploadHub::scheduleEmit() {
    // When `request` answers true the state goes out now; otherwise it is left to the timer, which
    // comes back through `emitTimerFired`.
    if (!disposed_ && emission_.request()) {
        emitState();
    }
}

void UploadHub::emitNow() {
    if (!disposed_) {
        // Does not ask `request`, yet `emitState` still reports the emission to `emission_`, so
        // the pacing takes it into account.
        emitState();
    }
}

void UploadHub::emitTimerFired() {
    // `woke` is called before the flag is tested, so `emission_` learns that its timer fired even
    // on a disposed hub.
    if (emission_.woke() && !disposed_) {
        emitState();
    }
}

void UploadHub::emitState() {
    emission_.emitted();
    auto s = mergedState();
    const auto before = conditions_.stopped;
    const bool paused = conditions_.holdsQueue();
    connection_->observe(s.items, paused);
    // `observe` may report a loss on the spot through `onLost`. If that changed the stop, the
    // state merged above no longer fits the conditions and is merged again before anyone sees it.
    if (conditions_.stopped != before) {
        s = mergedState();
    }
    // What the state calls for is judged before it is sent: most emissions announce nothing, and
    // their state then goes to the stream as it is, where a copy would hold the whole batch twice.
    auto& session = batches_.session();
    const auto due = announcements_.after(s, session ? &*session : nullptr, conditions_.stopped.has_value());
    const bool recheck = storageRecheck_.observe(s);
    // Taken now because the branch below may move `s` into the event, after which it must not be
    // read.
    const bool busy = s.active || s.reviewing;
    if (due == HubAnnouncements::Due{}) {
        streams_.sendEvent([&] { return TransferEvent::changed(std::move(s)); });
    } else {
        // Sent as a copy, because `emitFinal` still needs the state for the elements that follow.
        // The `changed` event goes out ahead of them.
        streams_.sendEvent([&] { return TransferEvent::changed(s); });
        emitFinal(s, due);
    }
    if (recheck) {
        scheduleStatusTask();
    }
    settled_.observe(busy);
}

void UploadHub::emitFinal(const UploadQueueState& s, const HubAnnouncements::Due& due) {
    // The flags are independent and more than one may be set; the end of the batch is then sent
    // before the notices.
    if (due.batchFinished) {
        streams_.sendEvent([&] { return TransferEvent::batchFinished(s); });
    }
    if (due.finished) {
        notify(UploadNotificationEvent::finished, s);
    }
    if (due.stopped) {
        notify(UploadNotificationEvent::stopped, s);
    }
}

// ---- starting ----

Async<void> UploadHub::start() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->starts_.start(false, false, false);
    });
}

Async<void> UploadHub::startUploads() {
    return start();
}

// ---- pausing, stops, refusals ----

Async<void> UploadHub::pause() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // Dropped before the halves are paused: a start still waiting for its moment could
        // otherwise set the queue going again after the pause.
        self->starts_.cancelPendingStart();
        co_await self->starts_.pause();
    });
}

Async<void> UploadHub::resume() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // Differs from `start` in the first flag alone; `resumeAfterReconnect` sets the third as
        // well.
        co_await self->starts_.start(true, false, false);
    });
}

Async<void> UploadHub::pauseNow() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // Unlike `pause`, this leaves a pending start in place unless the queue is stopped until
        // the service can be reached.
        if (self->conditions_.stoppedUntilReachable()) {
            self->starts_.cancelPendingStart();
        }
        co_await self->starts_.pause();
        // The pause comes first, since aborting a half that still runs could let it move on to its
        // next video. The video is left marked as interrupted. The photo half's interface has no
        // such abort, so for photos the pause is all that is done.
        co_await self->videos_->abortActive(UploadNote{.kind = UploadNoteKind::uploadInterrupted},
                                            UploadFailureCause::closed);
    });
}

Async<void> UploadHub::checkAgain() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        // `run` keeps the review inside the caller's task, so the caller waits for its turn and
        // receives its failure; the storage recheck is queued instead and nobody awaits it.
        co_await self->chain_.run(
            [self]() -> Async<void> { co_await self->intakeReview_.reviewAgain(false); });
    });
}

Async<void> UploadHub::recheck() {
    // Comes before every return, because it gives back the claim taken in `scheduleStatusTask`;
    // left out on one path, it would bar all later rechecks.
    storageRecheck_.begin();
    if (disposed_) {
        co_return;
    }
    // Merged afresh, since the block may have gone or changed its reason while this waited for its
    // turn.
    const auto s = mergedState();
    if (!s.blocked || s.blocked->reason != UploadBlockReason::storage) {
        co_return;
    }
    // Cleared before the service is asked, so that files opened during the wait can mark the
    // measurement outdated again and bring about another recheck.
    storageRecheck_.checked();
    const auto mirror = mirror_->read();
    // Remembered to tell afterwards whether a storage answer came in. With 4 answers before and 4
    // after, nothing was learned and the follow-up is skipped; with 5 it runs.
    const int answers = mirror.storageAnswers;
    // Ready photos of the session are rechecked with their batch; when there are none, the video
    // half checks the storage by itself.
    if (batches_.holds(mirror.photo()) && countOf(mirror.photo(), UploadItemStatus::ready) > 0) {
        // A failed recheck shows in the photo half's own state; there is nothing more to do here.
        if (!(co_await attempt(photos_->recheckBatch())).ok()) {
            co_return;
        }
    } else {
        co_await videos_->checkStorage();
    }
    // The mirror is read again because `mirror` is the snapshot from before the wait.
    if (mirror_->read().storageAnswers != answers) {
        co_await afterChange_.follow(false);
    }
}

HubStartSequence::Context UploadHub::startSequenceContext() {
    return HubStartSequence::Context{
        .photos = photos_,
        .videos = videos_,
        .conditions = &conditions_,
        .interruption = &interruption_,
        .chain = &chain_,
        .halfStarts = &halfStarts_,
        .startGuard = &startGuard_,
        .words = options_.words,
    };
}

Async<void> UploadHub::halfFailed(std::exception_ptr failure) {
    co_await starts_.handleFailure(std::move(failure));
}

// Takes no turn on the chain, unlike `checkAgain`: a caller that already holds a turn would wait
// for itself if it asked for another.
Async<void> UploadHub::reviewReadyAgain() {
    co_await intakeReview_.reviewAgain(false);
}

void UploadHub::prepareConnection(bool automatic) {
    connection_->prepareForStart(automatic);
}

void UploadHub::stopPolling() {
    connection_->stopPolling();
}

// ---- the network ----

HubReconnection::Context UploadHub::reconnectionContext() {
    return HubReconnection::Context{
        .photos = photos_, .videos = videos_, .conditions = &conditions_, .words = options_.words};
}

HubReconnection::Session UploadHub::reconnectionSession() {
    auto session = reconnectionHalves();
    const auto lists = items();
    // `items` tracks the states and picks the session's visible entries, which the const
    // `reconnectionHalves` does not do. Both halves are replaced with its copies so that they
    // match the entries.
    session.photo = lists.photo;
    session.video = lists.video;
    session.entries = lists.session;
    return session;
}

std::vector<std::string> UploadHub::takeFailedIds() {
    return connection_->takeFailedIds();
}

Async<void> UploadHub::resumeAfterReconnect() {
    co_await starts_.start(true, false, true);
}

Async<void> UploadHub::restPaused() {
    starts_.cancelPendingStart();
    co_await starts_.pause();
}

HubReconnection::Session UploadHub::reconnectionHalves() const {
    const auto mirror = mirror_->read();
    HubReconnection::Session session;
    session.photo = mirror.photo();
    session.video = mirror.video();
    session.photoInSession = batches_.session() && batches_.holds(mirror.photo());
    session.videoInSession = batches_.session() && batches_.holds(mirror.video());
    return session;
}

// ---- adding files ----

Async<void> UploadHub::enqueue(std::vector<std::string> paths, EnqueueOptions options) {
    return isolated([self = shared_from_this(), paths = std::move(paths), options]() -> Async<void> {
        // An empty add ends before `activate`, so it neither subscribes to the halves nor disturbs
        // the session.
        if (paths.empty()) {
            co_return;
        }
        co_await self->activate();
        co_await self->intakeReview_.add(paths, options);
    });
}

HubIntakeReview::Context UploadHub::intakeReviewContext() {
    return HubIntakeReview::Context{
        .photos = photos_,
        .videos = videos_,
        .mirror = mirror_,
        .batches = &batches_,
        .conditions = &conditions_,
        .files = &files_,
        .removal = &removal_,
        .chain = &chain_,
        .preferences = options_.preferences,
        .platform = options_.platform,
        .locale = options_.locale,
        .words = options_.words,
    };
}

bool UploadHub::startsAfterReview(HubIntakeReview::Flags flags) {
    // What the automatic start after the review checks, as far as it stands before it; the rest
    // (the review's own block, files that need the user) lets the connection go after. A photo
    // half under way has its connection already.
    return (flags.start || options_.preferences->get().autoStart) && !conditions_.pausedByUser &&
           !conditions_.stopped && !conditions_.checkFailed && !conditions_.storageBlock &&
           !mirror_->read().photo().active;
}

Async<void> UploadHub::reviewed(HubIntakeReview::Flags flags) {
    co_await afterChange_.follow(flags.start);
}

Async<std::optional<std::string>> UploadHub::localPath(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<std::optional<std::string>> {
        // Does not activate the hub, in contrast to `reveal` below, so looking up a path does not
        // by itself begin the subscriptions.
        co_return co_await self->files_.localPath(id);
    });
}

Async<void> UploadHub::reveal(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.reveal(id);
    });
}

// ---- item commands ----

Async<void> UploadHub::cancel(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.cancel(id);
    });
}

Async<void> UploadHub::retry(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.retry(id);
    });
}

Async<void> UploadHub::retryFailed() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.retryFailed();
    });
}

Async<void> UploadHub::remove(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.remove(id);
    });
}

Async<void> UploadHub::discardReady(std::optional<UploadMediaKind> kind) {
    return isolated([self = shared_from_this(), kind]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.discardReady(kind);
    });
}

Async<void> UploadHub::requeue(std::vector<std::string> ids) {
    return isolated([self = shared_from_this(), ids = std::move(ids)]() -> Async<void> {
        co_await self->activate();
        co_await self->actions_.requeue(ids);
    });
}

HubItemActions::Context UploadHub::itemActionsContext() {
    return HubItemActions::Context{
        .photos = photos_,
        .videos = videos_,
        .labels = options_.labels,
        .conditions = &conditions_,
        .chain = &chain_,
        .files = &files_,
        .removal = &removal_,
        .halfStarts = &halfStarts_,
        .startGuard = &startGuard_,
        .starts = &starts_,
        .intake = &intakeReview_,
        .words = options_.words,
    };
}

void UploadHub::forgetGoneMarks() {
    const auto mirror = mirror_->read();
    // Holds the ids of both halves, because the marks are kept for both together; built from one
    // half alone, it would make `keepOnly` drop the marks of the other's items.
    std::set<std::string> present;
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            present.insert(item.id);
        }
    }
    trackStates(mirror.photo(), mirror.video());
    actions_.keepOnly(present);
}

Async<int> UploadHub::forget(std::vector<EarlierUpload> earlier) {
    auto link = link_;
    co_return co_await removal_.forget(
        std::move(earlier),
        [link]() -> Async<void> {
            if (auto hub = link->get()) {
                // The chain may be touched only on the hub's executor, so the wait hops there
                // whatever executor the removal calls from. `drained` covers the operations asked
                // for up to that moment, not later ones.
                co_await onExecutor(hub->executor(),
                                    [hub]() -> Async<void> { co_await hub->chain_.drained(); });
            }
        },
        [this] {
            // `this` is enough here because both callers await `forget` while holding the hub.
            // `items` leaves hidden items out, so a batch outside the session counts as live while
            // one of its items is still shown: with three items, all hidden, it does not; with one
            // of them visible, it does.
            std::set<std::string> live;
            for (const auto& item : items().others) {
                live.insert(item.batchId);
            }
            return live;
        });
}

void UploadHub::pruneHistory() {
    const auto account = options_.account();
    // With nobody signed in there is no account id to prune for, so the history stays as it is.
    if (!account) {
        return;
    }
    const auto mirror = mirror_->read();
    // Wider than the set in `forget`: hidden items and the current session's batches count too, so
    // a batch is live here as long as either half holds one of its items.
    std::set<std::string> live;
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            live.insert(item.batchId);
        }
    }
    removal_.prune(options_.now(), account->id, live);
}

// ---- batch sessions and labels ----

void UploadHub::trackStates(const UploadQueueState& photo, const UploadQueueState& video) {
    // `track` may change the session, so code that asks `batches_` about a snapshot has to pass
    // that snapshot through here first. When it answers true, the connection watch starts over as
    // well.
    if (batches_.track(photo, video, intakeReview_.adding())) {
        connection_->reset();
    }
}

void UploadHub::beginSession(const std::string& label, UploadSource source) {
    const auto mirror = mirror_->read();
    // The session begins from the states both halves have now. The stops and the interruption left
    // by what came before are cleared, so they do not hold the new session back.
    batches_.begin(label, source, mirror.photo(), mirror.video());
    clearConditions();
    interruption_.reset();
}

void UploadHub::armSession() {
    if (batches_.session()) {
        batches_.session()->armed = true;
    }
}

void UploadHub::resetTracking() {
    batches_.end();
    clearConditions();
    interruption_.reset();
}

void UploadHub::dropBatchLabels() {
    // While an add is under way, an empty session may just be waiting for its files, so it is
    // kept.
    if (!batches_.session() || intakeReview_.busy()) {
        return;
    }
    const auto lists = items();
    // Asked a second time because `items` tracks the states and may end the session itself;
    // without this the dereference below could meet an empty session.
    if (!batches_.session() || !lists.session.empty()) {
        return;
    }
    // Copied out first, since `resetTracking` ends the session the list lives in.
    const auto batchOrder = batches_.session()->batchOrder;
    resetTracking();
    options_.labels->remove(batchOrder);
}

void UploadHub::clearConditions() {
    conditions_.clear();
    // This notice lives in the mirror and not in `conditions_`, so clearing the conditions alone
    // would leave it showing.
    mirror_->change([](HubMirror::Value& value) { value.duplicateCheckUnavailable = false; });
    connection_->stopPolling();
    connection_->reset();
}

UploadHub::ItemLists UploadHub::items() {
    const auto mirror = mirror_->read();
    trackStates(mirror.photo(), mirror.video());
    // Both states are copied into the result, so the lists remain valid after the snapshot is gone
    // and the mirror has moved on.
    ItemLists lists{mirror.photo(), mirror.video(), {}, {}};
    // Sized first: grown item by item, a large batch's list is held up to twice over.
    std::size_t sessionCount = 0;
    std::size_t otherCount = 0;
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            if (removal_.hidden().count(item.id) == 0) {
                // Applies the same two tests as the loop that fills the lists, and must change
                // along with it. Of five items, one hidden and three in the session's batches, it
                // counts three and one.
                ++(batches_.holdsBatch(item.batchId) ? sessionCount : otherCount);
            }
        }
    }
    lists.session.reserve(sessionCount);
    lists.others.reserve(otherCount);
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            if (removal_.hidden().count(item.id) > 0) {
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
    // Tracked before the session is looked at, so that the answer fits this snapshot; without a
    // session the result is empty even if the halves hold items.
    trackStates(mirror.photo(), mirror.video());
    std::vector<HubHalf> result;
    if (!batches_.session()) {
        return result;
    }
    if (batches_.holds(mirror.photo())) {
        result.push_back({UploadMediaKind::photo, mirror.photoState});
    }
    if (batches_.holds(mirror.video())) {
        result.push_back({UploadMediaKind::video, mirror.videoState});
    }
    return result;
}

std::vector<UploadItem> UploadHub::hiddenItems() const {
    std::vector<UploadItem> result;
    // With nothing hidden there is no need to read the mirror or walk through a large batch.
    if (removal_.hidden().empty()) {
        return result;
    }
    const auto mirror = mirror_->read();
    for (const auto* state : {&mirror.photo(), &mirror.video()}) {
        for (const auto& item : state->items) {
            if (removal_.hidden().count(item.id) > 0) {
                result.push_back(item);
            }
        }
    }
    return result;
}

std::vector<EarlierUpload> UploadHub::earlierUploadGroups() {
    // Merges without tracking the states, so asking for the history does not change the session.
    const auto merged = mergeHalves(mirror_->read());
    return earlierUploads(merged.earlier, options_.timeZone, *options_.labels);
}

Async<std::vector<UploadItem>> UploadHub::earlierItems(std::string groupId) {
    return isolated([self = shared_from_this(), groupId]() -> Async<std::vector<UploadItem>> {
        // The groups are built anew on each call, so an id from an older state may match none of
        // them; the answer is then an empty list.
        for (auto& earlier : self->earlierUploadGroups()) {
            if (earlier.group.id == groupId) {
                for (auto& item : earlier.items) {
                    // The items are given the id the caller asked with, whatever batch they came
                    // from. They are this call's own copies, so the halves' items keep theirs.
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
                // `forget` answers how many items had to stay, not how many went.
                co_return UploadRemoveResult{co_await self->forget({earlier})};
            }
        }
        // A group that is already gone answers zero, just as one removed in full does.
        co_return UploadRemoveResult{0};
    });
}

Async<UploadRemoveResult> UploadHub::clearHistory() {
    return isolated([self = shared_from_this()]() -> Async<UploadRemoveResult> {
        co_await self->activate();
        // The groups are collected once, before the removal begins; uploads that turn into history
        // while it runs are not part of it.
        co_return UploadRemoveResult{co_await self->forget(self->earlierUploadGroups())};
    });
}

Async<UploadPreferences> UploadHub::setPreferences(UploadPreferencesInput input) {
    return isolated([self = shared_from_this(), input]() -> Async<UploadPreferences> {
        co_await self->activate();
        // Read before the update, which suspends and replaces the value.
        const int before = self->options_.preferences->get().concurrency;
        const auto now = co_await self->options_.preferences->update(input);
        // Compares and passes on what `update` answered, not the input. From 8 to 8 the photo half
        // is left alone; from 8 to 4 it is asked for 4.
        if (now.concurrency != before) {
            co_await self->photos_->setConcurrency(now.concurrency);
        }
        self->scheduleEmit();
        co_return now;
    });
}

} // namespace korvane
