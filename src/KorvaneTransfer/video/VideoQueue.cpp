#include "KorvaneTransfer/video/VideoQueue.h"

#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/video/VideoBatchPhase.h"
#include "KorvaneTransfer/video/VideoQueueRestore.h"
#include "KorvaneTransfer/video/VideoQueueSnapshot.h"
#include "KorvaneTransfer/video/VideoTaskCommands.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view signedOutText = "Paused because this account signed out.";

} // namespace

std::shared_ptr<VideoQueue> VideoQueue::make(std::shared_ptr<VideoQueueStore> store,
                                             VideoQueueDependencies dependencies, const KorvaneLogger& logger,
                                             Options options) {
    Executor& base = options.base ? *options.base : ThreadPool::shared();
    return std::shared_ptr<VideoQueue>(
        new VideoQueue(std::move(store), std::move(dependencies), logger, base, std::move(options.now)));
}

VideoQueue::VideoQueue(std::shared_ptr<VideoQueueStore> store, VideoQueueDependencies dependencies,
                       const KorvaneLogger& logger, Executor& base, WallClock now)
    : Actor(base)
    , store_(std::move(store))
    , dependencies_(std::move(dependencies))
    , logger_(logger.child("upload"))
    , base_(base)
    , now_(std::move(now))
    , slot_(executor(), base)
    , saver_(store_, base)
    , rate_(now_) {}

// MARK: the hub's operations, each onto the strand

Async<std::string> VideoQueue::subscribe(UploadQueueListener listener) {
    return isolated([self = shared_from_this(), listener = std::move(listener)]() -> Async<std::string> {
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
    return isolated(&VideoQueue::enqueue, std::move(paths), std::move(reservedBytes));
}

Async<void> VideoQueue::start() {
    return isolated(&VideoQueue::startNow);
}

Async<void> VideoQueue::pause() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        self->pauseNow();
        co_return;
    });
}

Async<void> VideoQueue::resume() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        VideoTaskCommands::requeueInterrupted(self->tasks_.batch());
        self->paused_ = false;
        co_await self->startNow();
    });
}

Async<void> VideoQueue::cancel(std::string id) {
    return isolated(&VideoQueue::cancelItem, std::move(id));
}

Async<void> VideoQueue::retry(std::string id, bool hold) {
    return isolated(&VideoQueue::retryItem, std::move(id), hold);
}

Async<void> VideoQueue::retryFailed() {
    return isolated(&VideoQueue::retryAllFailed);
}

Async<void> VideoQueue::remove(std::string id) {
    return isolated([self = shared_from_this(), id = std::move(id)]() -> Async<void> {
        self->removeItems({id});
        co_return;
    });
}

Async<UploadRemoveCounts> VideoQueue::removeMany(std::vector<std::string> ids) {
    return isolated(&VideoQueue::removeItems, std::move(ids));
}

Async<bool> VideoQueue::abortActive(std::string message) {
    return isolated([self = shared_from_this(), message = std::move(message)]() -> Async<bool> {
        co_return self->pauseNow(message);
    });
}

Async<void> VideoQueue::checkStorage() {
    return isolated(&VideoQueue::refreshStorage);
}

Async<UploadQueueState> VideoQueue::restore() {
    return isolated(&VideoQueue::restoreNow);
}

Async<int> VideoQueue::restoredInterrupted() {
    return isolated([self = shared_from_this()]() -> Async<int> { co_return self->interruptedAtRestore_; });
}

Async<void> VideoQueue::handleAccountChange() {
    return isolated(&VideoQueue::followAccount);
}

Async<void> VideoQueue::signOut() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        self->interruptAll(std::string(signedOutText));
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
        self->disposed_ = true;
        self->interruptAll(std::string(VideoQueueRestore::closedText));
        // The transfer is the slot's: it has ended before anything below looks at the tasks.
        co_await self->slot_.shutdown();
        if (Task<void> pump = self->pumping_) {
            co_await pump;
        }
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

// MARK: lifecycle

Async<UploadQueueState> VideoQueue::restoreNow() {
    VideoQueueContents contents = co_await store_->load(now_());
    assertIsolated();
    paused_ = contents.paused;
    tasks_.replace(std::move(contents.tasks));
    const std::optional<VideoAccount> account = co_await signedInAccount();
    tasks_.setAccount(account ? std::optional<std::string>(account->id) : std::nullopt);
    restoreBatch();
    interruptedAtRestore_ = VideoQueueRestore::interruptedByQuit(std::as_const(tasks_).batch(), paused_);
    publishSnapshot();
    co_return snapshot();
}

Async<void> VideoQueue::followAccount() {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    const std::optional<std::string> id = account ? std::optional<std::string>(account->id) : std::nullopt;
    if (tasks_.accountId() && id != tasks_.accountId()) {
        interruptAll(std::string(signedOutText));
    }
    if (id != tasks_.accountId()) {
        tasks_.setAccount(id);
        restoreBatch();
    }
    publishSnapshot();
}

void VideoQueue::interruptAll(const std::string& message) {
    slot_.setInterruptMessage(message);
    if (const std::optional<std::string>& accountId = tasks_.accountId()) {
        for (StoredVideoTask& task : tasks_.all()) {
            if (task.accountId == *accountId && task.status == UploadItemStatus::queued) {
                task.status = UploadItemStatus::interrupted;
                task.error = message;
            }
        }
    }
    slot_.abort(VideoUploadSlot::AbortReason::interrupt);
    if (!tasks_.batchIsEmpty() && phase_ != UploadPhase::completed) {
        phase_ = UploadPhase::paused;
    }
    pin_.reset();
    changed();
}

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

// MARK: state

bool VideoQueue::isOneOf(UploadItemStatus status, std::initializer_list<UploadItemStatus> statuses) {
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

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

double VideoQueue::bytesPerSecond() const {
    return slot_.isBusy() ? rate_.bytesPerSecond() : 0;
}

void VideoQueue::schedulePersist() {
    saver_.save(paused_, tasks_.all());
}

void VideoQueue::publishSnapshot() {
    listeners_.publish([this] { return snapshot(); });
}

void VideoQueue::changed() {
    schedulePersist();
    publishSnapshot();
}

std::string VideoQueue::nowText() const {
    return ISO8601Timestamp::string(now_());
}

Async<std::optional<VideoAccount>> VideoQueue::signedInAccount() {
    std::optional<VideoAccount> account = co_await dependencies_.account();
    assertIsolated();
    co_return account;
}

} // namespace korvane
