/*
 * Runs the video uploads of the signed-in account as an actor: operations hop onto the strand,
 * where the task list, phase, pause flag and pinned account live. Preparing fills a batch,
 * starting pins the account and wakes the run loop, and the loop sends queued tasks through
 * runOne() and the upload slot. Other operations can run on the strand during a co_await, so what
 * was read before one may no longer hold after it. Lasting changes go through changed(), which
 * saves and publishes; passing ones are only published.
 */
#include "KorvaneTransfer/video/VideoQueue.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Cleanup.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/video/VideoAddReview.h"
#include "KorvaneTransfer/video/VideoBatchPhase.h"
#include "KorvaneTransfer/video/VideoQueueRestore.h"
#include "KorvaneTransfer/video/VideoQueueSnapshot.h"
#include "KorvaneTransfer/video/VideoTaskCommands.h"
#include "KorvaneTransfer/video/VideoTransferEnd.h"

#include <algorithm>
#include <cmath>

namespace korvane {

// Operations call shared_from_this(), so a queue needs a shared owner before the first of them is
// used; this gives it one.
std::shared_ptr<VideoQueue> VideoQueue::make(std::shared_ptr<VideoQueueStore> store,
                                             VideoQueueDependencies dependencies, const KorvaneLogger& logger,
                                             Options options) {
    Executor& base = options.base ? *options.base : ThreadPool::shared();
    return std::shared_ptr<VideoQueue>(
        new VideoQueue(std::move(store), std::move(dependencies), logger, base, std::move(options.now)));
}

// The run's callbacks hold a bare `this` and keep nothing alive. That relies on ensurePump(),
// whose coroutine owns the queue for as long as the loop runs.
VideoQueue::VideoQueue(std::shared_ptr<VideoQueueStore> store, VideoQueueDependencies dependencies,
                       const KorvaneLogger& logger, Executor& base, WallClock now)
    : Actor(base)
    , store_(std::move(store))
    , dependencies_(std::move(dependencies))
    , logger_(logger.child("upload"))
    , now_(std::move(now))
    , slot_(executor(), base)
    , saver_(store_, base)
    , rate_(now_)
    , run_({
          .stopped = [this] { return paused_ || disposed_; },
          .next = [this] { return tasks_.nextQueued(); },
          .send = [this](std::string id) { return runOne(std::move(id)); },
          .ended = [this] { pumpFinished(); },
      }) {
    // Gives the slot a wording to fall back on until an interruption sets a more exact one.
    slot_.setInterruptMessage(worded(UploadNoteKind::uploadInterruptedVideo), UploadFailureCause::other);
}

// ---- the hub's operations, each onto the strand ----

Async<std::string> VideoQueue::subscribe(UploadQueueListener listener) {
    return isolated([self = shared_from_this(), listener = std::move(listener)]() -> Async<std::string> {
        // Subscribing and handing over the first snapshot happen in one turn on the strand, with
        // no wait between them, so the new listener misses no change.
        std::string id = self->listeners_.subscribe(listener);
        listener(self->snapshot());
        co_return id;
    });
}

Async<void> VideoQueue::unsubscribe(std::string id) {
    return isolated([self = shared_from_this(), id = std::move(id)]() -> Async<void> {
        self->listeners_.unsubscribe(id);
        co_return;
    });
}

Async<void> VideoQueue::onReviewProgress(UploadReviewProgressHandler handler) {
    return isolated([self = shared_from_this(), handler = std::move(handler)]() mutable -> Async<void> {
        self->listeners_.setReviewHandler(std::move(handler));
        co_return;
    });
}

Async<void> VideoQueue::onPreflight(UploadPreflightHandler handler) {
    return isolated([self = shared_from_this(), handler = std::move(handler)]() mutable -> Async<void> {
        self->listeners_.setPreflightHandler(std::move(handler));
        co_return;
    });
}

Async<UploadQueueState> VideoQueue::state() {
    return isolated(&VideoQueue::snapshot);
}

Async<std::optional<std::string>> VideoQueue::localPath(std::string id) {
    return isolated([self = shared_from_this(), id = std::move(id)]() -> Async<std::optional<std::string>> {
        const StoredVideoTask* found = self->tasks_.findForAccount(id);
        co_return found ? std::optional<std::string>(found->path) : std::nullopt;
    });
}

Async<std::map<std::string, std::string>> VideoQueue::localPaths(std::vector<std::string> ids) {
    return isolated(
        [self = shared_from_this(), ids = std::move(ids)]() -> Async<std::map<std::string, std::string>> {
            co_return self->tasks_.localPaths(ids);
        });
}

Async<void> VideoQueue::prepare(std::vector<std::string> paths,
                                std::function<Async<std::int64_t>()> reservedBytes) {
    return isolated(&VideoQueue::prepareOnStrand, std::move(paths), std::move(reservedBytes));
}

Async<void> VideoQueue::start() {
    return isolated(&VideoQueue::startOnStrand);
}

Async<void> VideoQueue::pause() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        self->pauseOnStrand();
        co_return;
    });
}

Async<void> VideoQueue::resume() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        // Interrupted tasks are requeued first because startOnStrand() only turns ready ones into
        // queued; without this they would stay behind.
        VideoTaskCommands::requeueInterrupted(self->tasks_.batch());
        self->paused_ = false;
        co_await self->startOnStrand();
    });
}

Async<void> VideoQueue::cancel(std::string id) {
    return isolated(&VideoQueue::cancelOnStrand, std::move(id));
}

Async<void> VideoQueue::retry(std::string id, bool hold) {
    return isolated(&VideoQueue::retryOnStrand, std::move(id), hold);
}

Async<void> VideoQueue::retryFailed() {
    return isolated(&VideoQueue::retryFailedOnStrand);
}

Async<void> VideoQueue::remove(std::string id) {
    return isolated([self = shared_from_this(), id = std::move(id)]() -> Async<void> {
        self->removeManyOnStrand({id});
        co_return;
    });
}

Async<UploadRemoveCounts> VideoQueue::removeMany(std::vector<std::string> ids) {
    return isolated(&VideoQueue::removeManyOnStrand, std::move(ids));
}

Async<bool> VideoQueue::abortActive(UploadNote note, UploadFailureCause cause) {
    return isolated([self = shared_from_this(), note = std::move(note), cause]() -> Async<bool> {
        co_return self->abortActiveOnStrand(note, cause);
    });
}

Async<void> VideoQueue::checkStorage() {
    return isolated(&VideoQueue::checkStorageOnStrand);
}

Async<UploadQueueState> VideoQueue::restore() {
    return isolated(&VideoQueue::restoreOnStrand);
}

Async<int> VideoQueue::restoredInterrupted() {
    return isolated([self = shared_from_this()]() -> Async<int> { co_return self->interruptedAtRestore_; });
}

Async<void> VideoQueue::handleAccountChange() {
    return isolated(&VideoQueue::handleAccountChangeOnStrand);
}

Async<void> VideoQueue::signOut() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        // interruptAll() merely asks for a save, so the sign-out waits on the saver before it
        // counts as done.
        self->interruptAll(self->worded(UploadNoteKind::signedOut), UploadFailureCause::signout);
        co_await self->saver_.flush();
    });
}

Async<void> VideoQueue::clearFailed() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        self->removeWhere(&VideoTaskCommands::isFailed);
        co_return;
    });
}

Async<void> VideoQueue::clearFinished() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        self->removeWhere(&VideoTaskCommands::isFinished);
        co_return;
    });
}

Async<void> VideoQueue::shutdown() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        // Set before the first wait: the run loop's stop check reads it, and runOne() passes it on
        // when it records how the transfer ended.
        self->disposed_ = true;
        self->interruptAll(self->worded(UploadNoteKind::interruptedAtClose), UploadFailureCause::closed);
        // The transfer is the slot's: it has ended before anything below looks at the tasks.
        co_await self->slot_.shutdown();
        // The loop still has to write the last transfer's outcome and ask for its save, so it must
        // finish before the saver shuts down.
        co_await self->run_.finished();
        // A save asked for after this one is not made.
        co_await self->saver_.shutdown();
        self->listeners_.clear();
        // Nothing the queue started runs on after shutdown.
        co_await self->detachedWork().shutdown();
    });
}

Async<std::optional<VideoAccount>> VideoQueue::pinnedAccount() {
    return isolated(
        [self = shared_from_this()]() -> Async<std::optional<VideoAccount>> { co_return self->pin_; });
}

Async<std::vector<StoredVideoTask>> VideoQueue::tasks() {
    return isolated([self = shared_from_this()]() -> Async<std::vector<StoredVideoTask>> {
        co_return self->tasks_.all();
    });
}

// ---- lifecycle ----

Async<UploadQueueState> VideoQueue::restoreOnStrand() {
    VideoQueueContents contents = co_await store_->load(now_(), dependencies_.words);
    assertIsolated();
    paused_ = contents.paused;
    tasks_.replace(std::move(contents.tasks));
    const std::optional<VideoAccount> account = co_await signedInAccount();
    tasks_.setAccount(account ? std::optional<std::string>(account->id) : std::nullopt);
    // The tasks and the account are both in place by now; the batch and its phase are chosen from
    // them.
    restoreBatch();
    interruptedAtRestore_ = VideoQueueRestore::interruptedByQuit(std::as_const(tasks_).batch(), paused_,
                                                                 worded(UploadNoteKind::interruptedAtClose));
    // Published without a save, as the tasks have just come from the store.
    publishSnapshot();
    co_return snapshot();
}

Async<void> VideoQueue::handleAccountChangeOnStrand() {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    const std::optional<std::string> id = account ? std::optional<std::string>(account->id) : std::nullopt;
    // Going from account A to B, A's work is interrupted while the list still names A, because
    // interruptAll() reads accountId() to find whose tasks to stop. Only then does the list turn
    // to B and pick its batch. Signing in from no account has nothing to interrupt, and an
    // unchanged id only publishes.
    if (tasks_.accountId() && id != tasks_.accountId()) {
        interruptAll(worded(UploadNoteKind::signedOut), UploadFailureCause::signout);
    }
    if (id != tasks_.accountId()) {
        tasks_.setAccount(id);
        restoreBatch();
    }
    publishSnapshot();
}

// Queued rows become interrupted at once, in every batch of the account. The uploading one is only
// asked to stop: it keeps its status until runOne() records the end, and reads its wording from
// the slot then, which is why the message is set before the abort.
void VideoQueue::interruptAll(const std::string& message, UploadFailureCause cause) {
    slot_.setInterruptMessage(message, cause);
    if (const std::optional<std::string>& accountId = tasks_.accountId()) {
        for (StoredVideoTask& task : tasks_.all()) {
            if (task.accountId == *accountId && task.status == UploadItemStatus::queued) {
                task.status = UploadItemStatus::interrupted;
                task.error = failureCauses_.record(task.id, message, cause);
            }
        }
    }
    slot_.abort(VideoUploadSlot::AbortReason::interrupt);
    // A completed batch stays completed; there is nothing in it to resume.
    if (!tasks_.batchIsEmpty() && phase_ != UploadPhase::completed) {
        phase_ = UploadPhase::paused;
    }
    // Without a pin assertSession() throws, so a transfer that is still winding down cannot pass
    // its session check.
    pin_.reset();
    changed();
}

// Does nothing while a task is queued or uploading. Otherwise the batch is at rest, and the pin
// taken by startOnStrand() goes with it.
void VideoQueue::settlePhase() {
    const std::optional<UploadPhase> settled = VideoBatchPhase::settled(std::as_const(tasks_).batch());
    if (!settled) {
        return;
    }
    pin_.reset();
    phase_ = *settled;
}

void VideoQueue::restoreBatch() {
    tasks_.chooseRestoredBatch();
    phase_ = VideoBatchPhase::restored(std::as_const(tasks_).batch());
}

// ---- state ----

bool VideoQueue::isOneOf(UploadItemStatus status, std::initializer_list<UploadItemStatus> statuses) {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// Interrupted tasks count as work but ready ones do not, so pausing a batch that is merely under
// review has no effect. The slot is asked first because it can still be busy with a transfer
// whatever the batch says.
bool VideoQueue::hasWork() const {
    if (slot_.isBusy()) {
        return true;
    }
    const auto batch = tasks_.batch();
    return std::any_of(batch.begin(), batch.end(), [](const StoredVideoTask* task) {
        return isOneOf(task->status, {UploadItemStatus::queued, UploadItemStatus::uploading,
                                      UploadItemStatus::interrupted});
    });
}

UploadQueueState VideoQueue::snapshot() const {
    return VideoQueueSnapshot{phase_, paused_, reviewing_, message_, bytesPerSecond(), &failureCauses_}.of(
        tasks_);
}

void VideoQueue::recordRateSample() {
    rate_.record(tasks_.batchTransferredBytes());
}

// Reads zero as soon as the slot is idle, so samples of an earlier transfer do not show as a
// current speed.
double VideoQueue::bytesPerSecond() const {
    return slot_.isBusy() ? rate_.bytesPerSecond() : 0;
}

// Hands over the tasks of all accounts, not just the batch in view.
void VideoQueue::schedulePersist() {
    saver_.save(paused_, tasks_.all());
}

void VideoQueue::publishSnapshot() {
    listeners_.publish([this] { return snapshot(); });
}

// For changes that should outlast the process. Progress events call publishSnapshot() alone, so
// they ask for no save.
void VideoQueue::changed() {
    schedulePersist();
    publishSnapshot();
}

std::string VideoQueue::nowText() const {
    return ISO8601Timestamp::string(now_());
}

std::string VideoQueue::worded(UploadNoteKind kind) const {
    return dependencies_.words(UploadNote{.kind = kind});
}

// Empty when nobody is signed in. The lookup suspends, and the assertion checks that the coroutine
// is back on the strand before a caller touches state.
Async<std::optional<VideoAccount>> VideoQueue::signedInAccount() {
    std::optional<VideoAccount> account = co_await dependencies_.account();
    assertIsolated();
    co_return account;
}

// ---- adding and checking ----

Async<void> VideoQueue::prepareOnStrand(std::vector<std::string> paths,
                                        std::function<Async<std::int64_t>()> additionalBytes) {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    if (!account) {
        throw UploadFailure(worded(UploadNoteKind::signInToUploadVideos), UploadFailureCause::other);
    }
    tasks_.setAccount(account->id);
    // An empty add has still moved the list to the signed-in account, but it opens no batch and
    // starts no review.
    if (paths.empty()) {
        co_return;
    }
    // While tasks are open, new files join the same batch. Otherwise a fresh one begins, and the
    // old one's pause, message and speed samples must not carry over into it.
    if (!tasks_.hasOpenTasks()) {
        tasks_.setBatch(Crypto::randomUUID());
        phase_ = UploadPhase::idle;
        paused_ = false;
        message_.reset();
        rate_.reset();
    }
    // Copied, because the review suspends and the list's current batch may be another by the time
    // it is used.
    const std::string batchId = *tasks_.batchId();
    reviewing_ = true;
    message_.reset();
    publishSnapshot();
    listeners_.reportReview(UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt});

    // However the review ends, it ends: a failure or a cancellation part-way must not leave the
    // queue looking as though it were still checking files.
    co_await withCleanup(
        [&]() -> Async<void> {
            VideoAddReview review({
                .tasks = tasks_,
                .listeners = listeners_,
                .dependencies = dependencies_,
                .publish = [this] { publishSnapshot(); },
                .now = [this] { return nowText(); },
                .preflightProgress =
                    [weak = weak_from_this()](std::size_t completed, std::size_t total) {
                        // The service may report after the queue is gone, so the callback holds it
                        // weakly and then drops the report.
                        if (auto self = weak.lock()) {
                            self->listeners_.reportReview(UploadReviewProgress{
                                UploadReviewStage::preflight, static_cast<int>(completed),
                                static_cast<int>(total), std::nullopt});
                        }
                    },
            });
            if (std::optional<std::string> note =
                    co_await review.run(std::move(paths), batchId, account->id, std::move(additionalBytes))) {
                message_ = std::move(note);
            }
            // Files can be added while uploads run, and a start can come in during the review.
            // Those phases belong to the run and must not be set back to review.
            if (phase_ != UploadPhase::connecting && phase_ != UploadPhase::running &&
                phase_ != UploadPhase::pausing) {
                phase_ = UploadPhase::review;
            }
        },
        [this](const std::exception_ptr& failure) {
            // Acts on failure only. After a success the lines following the block do the same
            // work, so listeners hear of the end once.
            if (failure) {
                reviewing_ = false;
                listeners_.reportReview(std::nullopt);
                changed();
            }
        });
    reviewing_ = false;
    listeners_.reportReview(std::nullopt);
    changed();
}

Async<void> VideoQueue::checkStorageOnStrand() {
    if (!dependencies_.storage) {
        co_return;
    }
    const std::optional<UploadStorage> storage = co_await dependencies_.storage();
    if (!storage) {
        co_return;
    }
    // Fetched after the wait, so a handler set in the meantime is the one called. The false says
    // the duplicate check was not unavailable; none is made here.
    const UploadPreflightHandler preflight = listeners_.preflightHandler();
    if (preflight) {
        preflight(VideoPreflightResult{storage, false});
    }
}

// ---- running and commands ----

Async<void> VideoQueue::startOnStrand() {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    if (!account) {
        throw UploadFailure(worded(UploadNoteKind::signInToUploadVideos), UploadFailureCause::other);
    }
    tasks_.setAccount(account->id);
    // One pass both queues the ready tasks and finds out whether there is anything to send. Failed
    // and interrupted tasks keep their status; requeuing them is up to the retry and resume
    // operations.
    bool hasQueued = false;
    for (StoredVideoTask* task : tasks_.batch()) {
        if (task->status == UploadItemStatus::ready) {
            task->status = UploadItemStatus::queued;
        }
        hasQueued =
            hasQueued || isOneOf(task->status, {UploadItemStatus::queued, UploadItemStatus::uploading});
    }
    // With nothing to send the phase comes from the statuses: a batch of successes reads
    // completed, one with an interrupted video reads paused.
    if (!hasQueued) {
        paused_ = false;
        settlePhase();
        changed();
        co_return;
    }
    paused_ = false;
    message_.reset();
    const std::optional<VideoAccount> pinned = co_await signedInAccount();
    // The tasks were already moved from ready to queued, so that is saved and published before the
    // start fails.
    if (!pinned) {
        changed();
        throw UploadFailure(worded(UploadNoteKind::signInToUploadVideos), UploadFailureCause::other);
    }
    // The pin records which account this run belongs to, and assertSession() compares against it.
    // It has to stand before the pump starts, or the first transfer's session check would fail.
    pin_ = pinned;
    phase_ = UploadPhase::running;
    changed();
    ensurePump();
}

// The transfer under way is not cut off. The phase reads pausing until it ends, when
// pumpFinished() makes it paused.
void VideoQueue::pauseOnStrand() {
    if (!hasWork()) {
        return;
    }
    paused_ = true;
    phase_ = slot_.isBusy() ? UploadPhase::pausing : UploadPhase::paused;
    changed();
}

// Answers whether the transfer was told to stop. The queue is paused before that is decided, so
// false can also mean that it is now paused while the current upload runs to its end.
bool VideoQueue::abortActiveOnStrand(const UploadNote& note, UploadFailureCause cause) {
    if (!slot_.isBusy()) {
        return false;
    }
    if (!paused_ && hasWork()) {
        paused_ = true;
        phase_ = UploadPhase::pausing;
        changed();
    }
    // Once every byte is sent the upload is left to finish: cutting it off then would lose it.
    if (slot_.isFinalizing()) {
        return false;
    }
    // The message goes in before the abort, since runOne() reads it from the slot when the
    // transfer ends.
    slot_.setInterruptMessage(dependencies_.words(note), cause);
    return slot_.abort(VideoUploadSlot::AbortReason::interrupt);
}

void VideoQueue::cancelOnStrand(const std::string& id) {
    StoredVideoTask* found = tasks_.findForAccount(id);
    if (!found) {
        return;
    }
    // A video in the slot is only asked to stop; runOne() gives it its final status and saves it
    // once the transfer has ended. Others are cancelled right here.
    if (slot_.holds(found->id)) {
        slot_.abort(VideoUploadSlot::AbortReason::cancel);
        return;
    }
    if (VideoTaskCommands::cancel(*found, nowText())) {
        changed();
    }
}

Async<void> VideoQueue::retryOnStrand(const std::string& id, bool keepPaused) {
    StoredVideoTask* found = tasks_.findForAccount(id);
    if (!found || !VideoTaskCommands::canRetry(*found)) {
        co_return;
    }
    VideoTaskCommands::requeue(*found);
    // A task of an earlier batch moves to the current one, because startOnStrand() walks that
    // batch alone. With no current batch, the task's own becomes it.
    if (tasks_.batchId()) {
        found->batchId = *tasks_.batchId();
    } else {
        tasks_.setBatch(found->batchId);
    }
    // Pausing first makes startUnlessPaused() stop short, so the task is queued but not sent until
    // a resume.
    if (keepPaused && !paused_ && hasWork()) {
        paused_ = true;
        phase_ = slot_.isBusy() ? UploadPhase::pausing : UploadPhase::paused;
        changed();
    }
    co_await startUnlessPaused();
}

Async<void> VideoQueue::startUnlessPaused() {
    // Requeued tasks of a paused queue wait for resume.
    if (paused_) {
        // While the slot is busy the phase stays at pausing, and pumpFinished() moves it on later.
        if (!tasks_.batchIsEmpty() && !slot_.isBusy()) {
            phase_ = UploadPhase::paused;
        }
        changed();
        co_return;
    }
    co_await startOnStrand();
}

Async<void> VideoQueue::retryFailedOnStrand() {
    if (!VideoTaskCommands::requeueFailed(tasks_.batch())) {
        co_return;
    }
    co_await startUnlessPaused();
}

UploadRemoveCounts VideoQueue::removeManyOnStrand(const std::vector<std::string>& ids) {
    // The predicate tells the list which task is being uploaded now. A call that removes nothing
    // is neither saved nor published.
    const UploadRemoveCounts counts =
        tasks_.remove(ids, [this](const std::string& id) { return slot_.holds(id); });
    if (counts.removed > 0) {
        changed();
    }
    return counts;
}

void VideoQueue::removeWhere(const std::function<bool(const StoredVideoTask&)>& shouldGo) {
    if (tasks_.removeWhere(shouldGo)) {
        changed();
    }
}

// The detached coroutine owns the queue through `self`, which keeps the run's bare `this`
// callbacks valid. shutdown() waits for this work as well.
void VideoQueue::ensurePump() {
    run_.ensure([this] {
        return detached([self = shared_from_this()]() -> Async<void> { co_await self->run_.run(); });
    });
}

void VideoQueue::pumpFinished() {
    // The pause flag wins over the statuses: a batch whose last video finishes after a pause reads
    // paused, and becomes completed when a later start finds nothing queued.
    if (paused_) {
        if (!tasks_.batchIsEmpty()) {
            phase_ = UploadPhase::paused;
        }
    } else {
        settlePhase();
    }
    changed();
}

// Takes one video from queued to its recorded end. The task is looked up by id before the transfer
// and again after it, because the list may change while it runs and the first pointer must not be
// used then.
Async<void> VideoQueue::runOne(std::string id) {
    StoredVideoTask* found = tasks_.find(id);
    if (!found) {
        co_return;
    }
    found->status = UploadItemStatus::uploading;
    found->stage = UploadItemStage::probing;
    found->progress = 0;
    found->transferredBytes = 0;
    found->error.reset();
    const std::string path = found->path;
    publishSnapshot();
    // Clears what an earlier abort left behind; otherwise this transfer's end would be read as
    // cancelled or interrupted.
    slot_.clearAbortReason();

    // The hooks hold the queue weakly, so a transfer that keeps them does not keep the queue
    // alive. Each hook hops back onto the strand to read the account state; with the queue gone,
    // one throws and the other answers that no account is pinned.
    const std::weak_ptr<VideoQueue> weak = weak_from_this();
    VideoTransferHooks session{
        // The words go with the check: the queue may be gone when it is made.
        .assertSession = [weak, words = dependencies_.words]() -> Async<void> {
            auto self = weak.lock();
            if (!self) {
                throw UploadFailure(words(UploadNote{.kind = UploadNoteKind::videoSessionChanged}),
                                    UploadFailureCause::switched);
            }
            co_await self->isolated(&VideoQueue::assertSession);
        },
        .pinnedAccount = [weak]() -> Async<std::optional<VideoAccount>> {
            auto self = weak.lock();
            if (!self) {
                co_return std::nullopt;
            }
            co_return co_await self->isolated(
                [self]() -> Async<std::optional<VideoAccount>> { co_return self->pin_; });
        },
    };
    Task<std::int64_t> work = slot_.start(
        id,
        [transfer = dependencies_.transfer, path](VideoTransferHooks hooks) -> Async<std::int64_t> {
            co_return co_await transfer(path, std::move(hooks));
        },
        [self = shared_from_this(), id](const VideoUploadSlot::Event& event) {
            self->applyHookEvent(id, event);
        },
        std::move(session));
    VideoTransferEnd end;
    // attempt() turns a failure into a value, so the steps below, finish() above all, run
    // whichever way the transfer ends.
    auto videoIdResult = co_await attempt(work);
    end.error = videoIdResult.error();
    if (videoIdResult.ok()) {
        end.videoId = std::move(videoIdResult).value();
    }
    // Drained before the end is written: applyHookEvent() accepts events for this id until
    // finish(), and a late one would put the progress back to 99 or less.
    co_await slot_.drain();
    assertIsolated();
    // Read after the transfer, not before, since a cancel, an interruption or a shutdown may have
    // come while it ran.
    end.abortReason = slot_.abortReason();
    end.disposed = disposed_;

    StoredVideoTask* ended = tasks_.find(id);
    if (ended) {
        end.apply(*ended, slot_.interruptMessage(), failureCauses_, nowText(), dependencies_.words,
                  slot_.interruptCause());
    }
    // A row removed in the meantime is logged with a null name.
    if (end.failedOnItsOwn()) {
        logger_->warn(
            "video upload failed",
            LogFields{{"event", "upload.video.failed"},
                      {"err", end.failureText(dependencies_.words)},
                      {"upload", OrderedJSON(OrderedJSON::Object{
                                     {"name", ended ? OrderedJSON(ended->name) : OrderedJSON(nullptr)}})}});
    }
    // Comes after the last use of the slot's abort reason, message and cause. From here the slot
    // is free, so the snapshot below shows no speed.
    slot_.finish();
    recordRateSample();
    changed();
}

void VideoQueue::applyHookEvent(const std::string& id, const VideoUploadSlot::Event& event) {
    // Drops events of a transfer that no longer has the slot, so they cannot touch a finished row.
    if (!slot_.holds(id)) {
        return;
    }
    StoredVideoTask* found = tasks_.find(id);
    if (!found) {
        return;
    }
    if (const double* fraction = std::get_if<double>(&event)) {
        // For a size of 2000 a fraction of 0.4567 gives 913 bytes and 46 percent. A fraction of
        // 0.999 rounds to 100 but is held at 99, as 100 is kept for a recorded success.
        found->transferredBytes = std::llround(*fraction * static_cast<double>(found->size));
        found->progress = static_cast<int>(std::min<long long>(99, std::llround(*fraction * 100)));
        recordRateSample();
    } else {
        found->stage = std::get<UploadItemStage>(event);
    }
    publishSnapshot();
}

Async<void> VideoQueue::assertSession() {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    // The pin is read after the account lookup, so one dropped during the wait fails the check.
    // The same account id under another generation fails too.
    if (disposed_ || !pin_ || !account || account->generation != pin_->generation ||
        account->id != pin_->id) {
        throw UploadFailure(worded(UploadNoteKind::videoSessionChanged), UploadFailureCause::switched);
    }
}

} // namespace korvane
