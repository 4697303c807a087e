#include "KorvaneTransfer/hub/UploadHub.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneTransfer/presentation/UploadPresenterSummary.h"

#include <cstdio>
#include <cstdlib>

namespace korvane {

bool isRegularFile(const std::string& path) {
    try {
        return POSIX::fileStatus(path, true).isRegularFile;
    } catch (...) {
        // What cannot be looked at cannot be sent: it is no file to the caller.
        return false;
    }
}

CheckRefusal::CheckRefusal(std::exception_ptr cause)
    : Error(uploadErrorMessage(cause, ""))
    , cause_(std::move(cause)) {}

namespace {

// What the caller left out: the shared clock, settings in memory, a labels store of its own, the
// system's dates and the module's poll timer.
TransferHubOptions completed(TransferHubOptions options, Executor& base) {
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
        options.intervalTimer = [&clock, &executor = base](Clock::Duration interval,
                                                           std::function<void()> action) {
            return systemIntervalTimer(interval, std::move(action), clock, executor);
        };
    }
    return options;
}

} // namespace

std::shared_ptr<UploadHub> UploadHub::make(std::shared_ptr<TransferPhotoHalf> photos,
                                           std::shared_ptr<TransferVideoHalf> videos,
                                           TransferHubOptions options, Executor& base) {
    return std::shared_ptr<UploadHub>(
        new UploadHub(std::move(photos), std::move(videos), std::move(options), base));
}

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
                    if (auto hub = link->get()) {
                        hub->emitTimerFired();
                    }
                })
    , chain_(executor())
    , batches_(HubBatches::Context{options_.labels, options_.account, options_.now, options_.locale}) {
    ConnectionWatch::Hooks hooks;
    hooks.isOnline = options_.isOnline;
    hooks.onLost = [link = link_](const std::string& detail, bool retrying) {
        if (auto hub = link->get()) {
            // The watch reports a loss only from `observe`, inside the hub's own emission.
            hub->assertIsolated();
            hub->handleConnectionLoss(detail, retrying);
        }
    };
    hooks.onFailedWhileStopped = [link = link_](const std::vector<std::string>& ids) {
        if (auto hub = link->get()) {
            hub->detached([link, ids]() -> Async<void> {
                if (auto hub = link->get()) {
                    co_await hub->putBack(ids);
                }
            });
        }
    };
    hooks.onBack = [link = link_] {
        if (auto hub = link->get()) {
            hub->detached([link]() -> Async<void> {
                if (auto hub = link->get()) {
                    co_await hub->autoResume();
                }
            });
        }
    };
    connection_ =
        ConnectionWatch::make(std::move(hooks), options_.onlinePollInterval, options_.intervalTimer);
    if (auto account = options_.account()) {
        accountId_ = account->id;
    }
}

UploadHub::~UploadHub() = default;

// ---- lifecycle ----

Async<void> UploadHub::activate() {
    assertIsolated();
    if (listening_) {
        co_await listening_;
        co_return;
    }
    if (disposed_) {
        co_return;
    }
    link_->set(shared_from_this());
    listening_ = detached([self = shared_from_this()]() -> Async<void> { co_await self->attach(); });
    co_await listening_;
}

Async<void> UploadHub::attach() {
    auto mirror = mirror_;
    auto changes = changes_;
    auto link = link_;
    auto onState = [mirror, changes, link](bool photo) {
        return [mirror, changes, link, photo](const UploadQueueState& state) {
            mirror->setState(photo, state);
            if (changes->raise()) {
                return;
            }
            if (auto hub = link->get()) {
                hub->detached([link]() -> Async<void> {
                    if (auto hub = link->get()) {
                        hub->markChanged();
                    }
                    co_return;
                });
            }
        };
    };
    auto onReview = [mirror, link](bool photo) {
        return [mirror, link, photo](const std::optional<UploadReviewProgress>& progress) {
            mirror->change(
                [&](HubMirror::Value& value) { (photo ? value.photoReview : value.videoReview) = progress; });
            if (auto hub = link->get()) {
                hub->detached([link]() -> Async<void> {
                    if (auto hub = link->get()) {
                        hub->yieldEvent();
                    }
                    co_return;
                });
            }
        };
    };
    auto onPreflight = [mirror, link](const VideoPreflightResult& result) {
        mirror->change([&](HubMirror::Value& value) {
            if (result.storage) {
                value.storage = result.storage;
                value.storageAnswers += 1;
            }
            if (result.duplicateCheckUnavailable) {
                value.duplicateCheckUnavailable = true;
            }
        });
        if (auto hub = link->get()) {
            hub->detached([link]() -> Async<void> {
                if (auto hub = link->get()) {
                    hub->scheduleEmit();
                }
                co_return;
            });
        }
    };
    auto photoId = co_await photos_->subscribe(onState(true));
    auto videoId = co_await videos_->subscribe(onState(false));
    subscriptions_ = std::pair{photoId, videoId};
    co_await photos_->onReviewProgress(onReview(true));
    co_await videos_->onReviewProgress(onReview(false));
    co_await photos_->onPreflight(onPreflight);
    co_await videos_->onPreflight(onPreflight);
}

Async<void> UploadHub::listen() {
    return isolated(&UploadHub::activate);
}

Async<Channel<TransferEvent>> UploadHub::events() {
    return isolated([self = shared_from_this()]() -> Async<Channel<TransferEvent>> {
        co_await self->activate();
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
        self->disposed_ = true;
        if (self->listening_) {
            co_await self->listening_;
        }
        if (auto subscriptions = std::exchange(self->subscriptions_, std::nullopt)) {
            co_await self->photos_->unsubscribe(subscriptions->first);
            co_await self->videos_->unsubscribe(subscriptions->second);
            co_await self->photos_->onReviewProgress({});
            co_await self->videos_->onReviewProgress({});
            co_await self->photos_->onPreflight({});
            co_await self->videos_->onPreflight({});
        }
        self->connection_->stopPolling();
        co_await self->emission_.shutdown();
        self->streams_.finish();
        co_await self->chain_.shutdown();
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
        if (co_await self->videos_->restoredInterrupted() > 0) {
            self->interruption_ = UploadInterruption::relaunch;
        }
    });
}

Async<void> UploadHub::resumeRestored() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        const auto failure = (co_await attempt(self->photos_->resumeRestored())).error();
        if (failure) {
            co_await self->handleFailure(failure);
        }
    });
}

Async<void> UploadHub::handleAuthChange() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        const auto old = self->accountId_;
        std::optional<std::string> now;
        if (auto account = self->options_.account()) {
            now = account->id;
        }
        co_await self->videos_->handleAccountChange();
        co_await self->photos_->handleAuthChange();
        if (old != now) {
            self->accountId_ = now;
            self->mirror_->change([](HubMirror::Value& value) { value.storage.reset(); });
            self->cancelPendingStart();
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

Async<void> UploadHub::signOut() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        co_await self->activate();
        self->cancelPendingStart();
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

Async<void> UploadHub::onHalfChanged(ReviewFlags flags) {
    if (!batches_.session() || disposed_) {
        co_return;
    }
    const auto both = halves();
    bool someActive = false;
    std::vector<HubHalf> stalled;
    for (const auto& half : both) {
        const auto phase = half.state.displayPhase();
        someActive = someActive || phase == UploadPhase::connecting || phase == UploadPhase::running;
        if (isHalfStalled(half)) {
            stalled.push_back(half);
        }
    }
    if (!stalled.empty()) {
        bool nothingNew = false;
        std::optional<UploadPresenter::Summary> summary;
        bool othersBusy = false;
        for (const auto& half : both) {
            const bool isStalled = std::any_of(stalled.begin(), stalled.end(),
                                               [&](const HubHalf& s) { return s.queue == half.queue; });
            if (!isStalled &&
                (half.state.hasOpenItems() || half.state.counts.count(UploadItemStatus::interrupted) > 0)) {
                othersBusy = true;
            }
        }
        if (!othersBusy) {
            summary = UploadPresenter::Summary(mergedState());
            if (summary->uploaded == 0 && summary->attention == 0) {
                if (batches_.session()) {
                    batches_.session()->armed = false;
                }
                nothingNew = true;
            }
        }
        co_await nudgeHalves(stalled);
        if (nothingNew && summary->duplicates + summary->alreadyInUpload >= 1) {
            notify(UploadPresenter::NotificationEvent::nothingNew);
        }
    }
    if (!batches_.session()) {
        co_return;
    }
    refreshMirror();
    auto s = mergedState();
    phaseChanged(s);
    const bool startWanted = flags.start || options_.preferences->get().autoStart;
    switch (HubStartRule::afterChange(s, someActive, startWanted, *batches_.session())) {
    case HubStartRule::Step::none:
        co_return;
    case HubStartRule::Step::announceBlock:
        notify(UploadPresenter::NotificationEvent::blocked, s);
        co_return;
    case HubStartRule::Step::startReadyHalves:
        co_await autoStartIfEnabled([self = shared_from_this()]() -> Async<void> {
            co_await self->onBoth(
                [self](UploadMediaKind kind, const UploadQueueState& state) -> std::optional<HalfOperation> {
                    if (state.counts.count(UploadItemStatus::ready) == 0) {
                        return std::nullopt;
                    }
                    if (kind == UploadMediaKind::photo) {
                        return HalfOperation([self]() -> Async<void> { co_await self->photos_->start(); });
                    }
                    return HalfOperation([self]() -> Async<void> { co_await self->videos_->start(); });
                });
        });
        co_return;
    case HubStartRule::Step::startBatch:
        co_await autoStartIfEnabled(
            [self = shared_from_this()]() -> Async<void> { co_await self->startBatch(false, true, false); });
        co_return;
    case HubStartRule::Step::askDecision:
        notify(UploadPresenter::NotificationEvent::needsDecision, s);
        co_return;
    }
}

Async<void> UploadHub::autoStartIfEnabled(std::function<Async<void>()> operation) {
    const auto failure = (co_await attempt(operation())).error();
    if (failure) {
        options_.reportError(failure, "Couldn’t start the upload");
    }
}

// ---- the merged state ----

MergedTransfers UploadHub::mergeHalves(const HubMirror::Value& mirror) const {
    MergedTransfers::Inputs inputs;
    if (batches_.session()) {
        inputs.runId = batches_.session()->id;
        inputs.runBatchIds = batches_.session()->batches;
    }
    inputs.missing = missing_;
    inputs.sentBefore = sentBefore_;
    inputs.hidden = hidden_;
    return MergedTransfers::merge(mirror.photo(), mirror.video(), inputs);
}

UploadQueueState UploadHub::mergedState() {
    const auto mirror = mirror_->read();
    trackStates(mirror.photo(), mirror.video());
    auto merged = mergeHalves(mirror);
    auto m = std::move(merged.state);
    const bool intakeBusy = enqueuing_ + waiting_ > 0 || intake_.has_value();
    m.reviewing = intakeBusy || m.reviewing;
    m.earlier.clear();
    for (auto& earlier : earlierUploads(merged.earlier, options_.timeZone, *options_.labels)) {
        m.earlier.push_back(std::move(earlier.group));
    }
    m.preferences = options_.preferences->get();
    m.storage = currentStorage();
    m.concurrencyLive = photos_->canSetConcurrencyLive() ? std::nullopt : std::optional<bool>(false);
    if (batches_.session() && (!m.items.empty() || intakeBusy)) {
        m.stopped = conditions_.shownStop(mirror.photo(), batches_.holds(mirror.photo()));
        m.currentBatchId = batches_.session()->id;
        if (batches_.session()->label && !batches_.session()->label->empty()) {
            m.label = batches_.session()->label;
        }
        if (batches_.session()->source) {
            m.source = batches_.session()->source;
        }
        m.startedAt = batches_.session()->startedAt;
        if (batches_.session()->ignoredSidecars != 0) {
            m.ignoredSidecars = batches_.session()->ignoredSidecars;
        }
        m.interruption = interruption_;
        m.duplicateCheckUnavailable = mirror.duplicateCheckUnavailable;
        m.blocked = conditions_.pendingBlock(m.items);
    }
    return m;
}

std::optional<UploadReviewProgress> UploadHub::currentReviewProgress() {
    if (intake_ && scan_) {
        return UploadReviewProgress{UploadReviewStage::scanning, scan_->completed(), std::nullopt,
                                    std::nullopt};
    }
    if (intake_) {
        return intake_;
    }
    const auto mirror = mirror_->read();
    return MergedTransfers::combinedReview(mirror.photoReview, mirror.videoReview);
}

std::optional<UploadStorage> UploadHub::currentStorage() {
    if (auto storage = mirror_->read().storage) {
        return storage;
    }
    if (auto account = options_.account(); account && account->storage && account->storage->quotaBytes > 0) {
        return account->storage;
    }
    return std::nullopt;
}

bool UploadHub::offersAutoStart() {
    return batches_.session() && HubStartRule::offersAutoStart(mergedState());
}

void UploadHub::refreshMirror() {
    conditions_.storageBlock = mergedState().projectedStorageBlock();
}

void UploadHub::phaseChanged(const UploadQueueState& s) {
    if (!s.blocked || s.blocked->reason != UploadBlockReason::storage) {
        holdOutdated_ = false;
        return;
    }
    const int open = s.counts.count(UploadItemStatus::queued) + s.counts.count(UploadItemStatus::uploading);
    if (open > 0) {
        holdOutdated_ = true;
    } else if (holdOutdated_ && !s.reviewing) {
        holdOutdated_ = false;
        scheduleStatusTask();
    }
}

void UploadHub::scheduleStatusTask() {
    if (holdRecheckQueued_ || disposed_) {
        return;
    }
    holdRecheckQueued_ = true;
    chain_.queue([self = shared_from_this()]() -> Async<void> { co_await self->recheck(); });
}

void UploadHub::markMissing(const std::string& id) {
    missing_.insert(id);
    scheduleEmit();
}

void UploadHub::notify(UploadPresenter::NotificationEvent event, std::optional<UploadQueueState> s) {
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
    if (!disposed_ && emission_.request()) {
        emitState();
    }
}

void UploadHub::emitTimerFired() {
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
    if (conditions_.stopped != before) {
        s = mergedState();
    }
    streams_.sendEvent([&] { return TransferEvent::changed(s); });
    emitFinal(s);
    phaseChanged(s);
}

void UploadHub::emitFinal(const UploadQueueState& s) {
    auto& session = batches_.session();
    const auto due = announcements_.after(s, session ? &*session : nullptr, conditions_.stopped.has_value());
    if (due.batchFinished) {
        streams_.sendEvent([&] { return TransferEvent::batchFinished(s); });
    }
    if (due.finished) {
        notify(UploadPresenter::NotificationEvent::finished, s);
    }
    if (due.stopped) {
        notify(UploadPresenter::NotificationEvent::stopped, s);
    }
}

} // namespace korvane
