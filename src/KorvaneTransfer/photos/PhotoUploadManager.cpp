#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/ThreadPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/photos/PhotoQueueRestore.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "Text/ASCIICase.h"

#include <algorithm>

namespace korvane {

using enum UploadItemStatus;

PhotoUploadManager::Options PhotoUploadManager::Options::make(int concurrency, int writeWindow,
                                                              std::optional<int> identityConcurrency,
                                                              int scanConcurrency) {
    return Options{std::max(concurrency, 1), std::max(writeWindow, 1), identityConcurrency,
                   std::max(scanConcurrency, 1)};
}

std::shared_ptr<PhotoUploadManager>
PhotoUploadManager::make(UploadStateStore store, PhotoUploadDependencies dependencies, Options options,
                         std::shared_ptr<KorvaneLogger> logger, Environment environment) {
    std::shared_ptr<PhotoUploadManager> manager(new PhotoUploadManager(
        std::move(store), std::move(dependencies), options, std::move(logger), std::move(environment)));
    manager->saves_.attach(manager);
    manager->ledgerWriter_.attach(manager);
    manager->confirmations_.attach(manager);
    manager->connection_.attach(manager);
    return manager;
}

std::shared_ptr<PhotoUploadManager> PhotoUploadManager::make(UploadStateStore store,
                                                             PhotoUploadDependencies dependencies,
                                                             Options options,
                                                             std::shared_ptr<KorvaneLogger> logger) {
    return make(std::move(store), std::move(dependencies), options, std::move(logger), Environment());
}

PhotoUploadManager::PhotoUploadManager(UploadStateStore store, PhotoUploadDependencies dependencies,
                                       Options options, std::shared_ptr<KorvaneLogger> logger,
                                       Environment environment)
    : Actor(environment.executor ? *environment.executor : ThreadPool::shared())
    , store_(std::move(store))
    , dependencies_(std::move(dependencies))
    , options_(options)
    , logger_((logger ? logger : KorvaneLogger::silent())->child("upload"))
    , base_(environment.executor ? *environment.executor : ThreadPool::shared())
    , clock_(environment.clock ? *environment.clock : ContinuousClock::shared())
    , wallClock_(environment.wallClock ? environment.wallClock
                                       : [] { return std::chrono::system_clock::now(); })
    , transfers_(options.concurrency)
    , saves_(executor(), base_, clock_, [this] { return saveQueue(); })
    , ledgerWriter_(executor(), base_, clock_, ledgerApply(dependencies_), logger_,
                    [this] { unrecordedChanged(); })
    , confirmations_(executor(), confirmStep(dependencies_))
    , lease_(store_)
    , connection_(executor(), connectionSteps(), options.writeWindow, logger_) {
    reviewReporter_ =
        ReviewProgressReporter::make(std::nullopt, std::chrono::milliseconds(100), clock_, executor());
    rate_.now = [&clock = clock_] {
        return std::chrono::duration<double, std::milli>(clock.now().time_since_epoch()).count();
    };
}

PhotoUploadManager::~PhotoUploadManager() = default;

PhotoLedgerWriter::Apply PhotoUploadManager::ledgerApply(const PhotoUploadDependencies& dependencies) {
    if (!dependencies.ledger)
        return nullptr;
    return [store = dependencies.ledger->store](std::vector<UploadLedgerChange> changes) {
        return store->apply(std::move(changes));
    };
}

PhotoConfirmQueue::Confirm PhotoUploadManager::confirmStep(const PhotoUploadDependencies& dependencies) {
    if (!dependencies.confirm)
        return nullptr;
    return [this](std::vector<StoredUploadTask> tasks) { return confirmUploaded(std::move(tasks)); };
}

PhotoConnection::Steps PhotoUploadManager::connectionSteps() {
    PhotoConnection::Steps steps;
    steps.credential = dependencies_.credential;
    steps.transport = dependencies_.transport;
    steps.sleep = dependencies_.sleep;
    steps.admit = [this](std::string endpoint) { return requireAccountToStart(std::move(endpoint)); };
    steps.admitFailed = [this] { lease_.release(); };
    steps.wanted = [this] { return !paused_; };
    steps.channels = [this] { return transfers_.limit(); };
    steps.hostTrusted = [this] {
        publishSnapshot();
        saves_.schedule();
    };
    return steps;
}

void PhotoUploadManager::unrecordedChanged() {
    if (phase_ == UploadPhase::completed)
        describeFinishedBatch();
    publishSnapshot();
    // A save of the queue that failed with the ledger's write gets its next chance.
    saves_.schedule();
}

std::string PhotoUploadManager::now() const {
    return ISO8601Timestamp::string(wallClock_());
}

// MARK: - The snapshot

namespace {

std::optional<UploadSkipReason> skipReasonOf(const StoredUploadTask& task) {
    if (task.status() != skipped)
        return std::nullopt;
    const auto error = task.error();
    if (!error)
        return std::nullopt;
    const std::string text = Text::asciiLowercased(*error);
    auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
    if (has("already exists in korvane") || has("already uploaded from this computer"))
        return UploadSkipReason::duplicate;
    if (has("already in the upload queue"))
        return UploadSkipReason::queued;
    if (has("unsupported file format") || has("symbolic links") || has("not a regular file"))
        return UploadSkipReason::unsupported;
    return UploadSkipReason::unreadable;
}

} // namespace

UploadQueueState PhotoUploadManager::snapshot() const {
    UploadQueueState state;
    // Asked per item rather than copied whole: only a delivered photo without an acknowledgement
    // can be one the service did not confirm, and a running batch has few or none.
    const auto* unconfirmed = currentAccountId_ ? dependencies_.unconfirmed.get() : nullptr;
    UploadCounts counts;
    for (auto status : {ready, queued, uploading, success, failed, cancelled, interrupted, skipped})
        counts.setCount(status, 0);
    bool hasBatchTask = false;
    state.items.reserve(tasks_.size());
    for (const auto& task : tasks_) {
        if (!currentAccountId_ || task.textView("accountId") != *currentAccountId_)
            continue;
        const auto status = task.status();
        UploadItem item;
        item.id = task.id();
        item.batchId = task.batchId();
        item.kind = UploadMediaKind::photo;
        item.name = task.name();
        item.size = std::int64_t(task.size());
        item.status = status;
        item.progress = int(task.progress());
        item.transferredBytes = std::int64_t(task.transferredBytes());
        item.error = task.error();
        item.cause = failureCauses_.causeOf(item.id, item.error);
        item.imageId = task.imageId();
        item.ack = task.ack();
        item.skipReason = skipReasonOf(task);
        item.unconfirmed = status == success && !item.ack && unconfirmed &&
                           unconfirmed->isUnconfirmed(currentAccountId_, item.id);
        item.unrecorded = status == success && ledgerWriter_.unrecordedPaths().contains(task.canonicalPath());
        item.addedAt = task.addedAt();
        item.finishedAt = task.finishedAt();
        state.items.push_back(std::move(item));

        if (!isBatchTask(task))
            continue;
        hasBatchTask = true;
        counts.setCount(status, counts.count(status) + 1);
        if (excludedStatuses().contains(status))
            continue;
        const auto size = std::int64_t(task.size());
        state.totalBytes += size;
        state.photo.files += 1;
        if (status == success) {
            state.completedBytes += size;
            state.transferredBytes += size;
        } else if (status == uploading) {
            state.transferredBytes += std::int64_t(task.transferredBytes());
        }
    }
    state.counts = counts;
    state.photo.bytes = state.totalBytes;
    state.bytesPerSecond = rate_.bytesPerSecond();
    state.etaSeconds = estimateSecondsLeft(state.totalBytes, state.transferredBytes, state.bytesPerSecond);
    if (hasBatchTask) {
        state.currentBatchId = currentBatchId_;
        state.phase = phase_;
        state.active = phase_ == UploadPhase::connecting || phase_ == UploadPhase::running ||
                       phase_ == UploadPhase::pausing;
    }
    state.paused = paused_;
    state.reviewing = reviewing_;
    state.message = message_;
    return state;
}

void PhotoUploadManager::publishSnapshot() {
    if (listeners_.empty())
        return;
    publishSnapshot(snapshot());
}

void PhotoUploadManager::publishSnapshot(const UploadQueueState& state) {
    if (listeners_.empty())
        return;
    // A listener may unsubscribe while it is told; tell the ones registered now.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        listener(state);
}

// MARK: - Listeners and simple reads

Async<std::string> PhotoUploadManager::subscribe(UploadQueueListener listener) {
    return isolated(
        [self = shared_from_this(), listener = std::move(listener)]() mutable -> Async<std::string> {
            const std::string id = Crypto::randomUUID();
            auto& stored = self->listeners_[id] = std::move(listener);
            stored(self->snapshot());
            co_return id;
        });
}

Async<void> PhotoUploadManager::unsubscribe(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<void> {
        self->listeners_.erase(id);
        co_return;
    });
}

Async<void> PhotoUploadManager::onReviewProgress(UploadReviewProgressHandler handler) {
    return isolated([self = shared_from_this(), handler = std::move(handler)]() mutable -> Async<void> {
        self->reviewReporter_->setListener(std::move(handler));
        co_return;
    });
}

Async<void> PhotoUploadManager::onPreflight(UploadPreflightHandler handler) {
    return isolated([self = shared_from_this(), handler = std::move(handler)]() mutable -> Async<void> {
        self->preflightListener_ = std::move(handler);
        co_return;
    });
}

Async<UploadQueueState> PhotoUploadManager::state() {
    return isolated(&PhotoUploadManager::snapshot);
}

Async<std::optional<std::string>> PhotoUploadManager::localPath(std::string id) {
    return isolated([self = shared_from_this(), id]() -> Async<std::optional<std::string>> {
        if (!self->currentAccountId_)
            co_return std::nullopt;
        for (const auto& task : self->tasks_)
            if (task.id() == id && task.accountId() == *self->currentAccountId_)
                co_return task.path();
        co_return std::nullopt;
    });
}

Async<std::map<std::string, std::string>> PhotoUploadManager::localPaths(std::vector<std::string> ids) {
    return isolated([self = shared_from_this(), ids]() -> Async<std::map<std::string, std::string>> {
        std::map<std::string, std::string> paths;
        if (!self->currentAccountId_)
            co_return paths;
        const std::set<std::string> wanted(ids.begin(), ids.end());
        for (const auto& task : self->tasks_)
            if (task.accountId() == *self->currentAccountId_ && wanted.contains(task.id()))
                paths.emplace(task.id(), task.path());
        co_return paths;
    });
}

Async<int> PhotoUploadManager::storedSetting() {
    return isolated([self = shared_from_this()]() -> Async<int> { co_return self->transfers_.limit(); });
}

// MARK: - Concurrency

Async<int> PhotoUploadManager::setConcurrency(int wanted) {
    return isolated(&PhotoUploadManager::changeConcurrency, wanted);
}

int PhotoUploadManager::changeConcurrency(int wanted) {
    const int previous = transfers_.limit();
    const int value = transfers_.setLimit(wanted);
    if (value == previous)
        return value;
    logger_->info("changed upload concurrency",
                  {{"event", "upload.concurrency.changed"},
                   {"upload", LogFields{{"previous", previous}, {"concurrency", value}}}});
    connection_.resize();
    if (phase_ == UploadPhase::running && !paused_ && connection_.isConnected())
        fillSlots();
    return value;
}

// MARK: - Restoring and following the account

Async<UploadQueueState> PhotoUploadManager::restore() {
    return isolated(&PhotoUploadManager::restoreBody);
}

Async<UploadQueueState> PhotoUploadManager::restoreBody() {
    const auto account = co_await requireAccountToManage();
    bool lockLeft = false;
    PortableUploadState stored;
    try {
        stored = co_await store_.read();
    } catch (const ProperLockfile::LockedError&) {
        lockLeft = true;
    }
    // A process killed while saving leaves the state file's lock behind for 30 s. The file is
    // whole all the same, and a start must not come up without its queue.
    if (lockLeft)
        stored = co_await store_.readWithoutLock();
    PhotoQueueRestore::settleProgress(stored.tasks);
    // A review can begin while the store is read (an add right after sign-in): its batch and the
    // tasks it made are newer than anything stored, so they stay beside the restored ones.
    const bool reviewStarted = reviewing_;
    tasks_.restore(std::move(stored.tasks), reviewStarted);
    if (!reviewStarted) {
        currentBatchId_ = stored.currentBatchId;
        paused_ = stored.paused;
    }
    connection_.setKnownHosts(stored.knownHosts);
    migratedFrom_ = stored.migratedFrom;
    currentAccountId_ = account.id;
    pruneHistory();

    int restarted = PhotoQueueRestore::restart(
        tasks_.items(), [this](const StoredUploadTask& task) { return isBatchTask(task); }, paused_);
    restarted -= co_await reconcileWithLedger(account.id);
    // After the ledger's word: a reviewed task it knows as delivered is no longer waiting.
    const bool anyReady = std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        return isBatchTask(task) && task.status() == ready;
    });
    phase_ = PhotoQueueRestore::phaseAfter(anyReady, restarted, paused_, currentBatchId_.has_value());

    restoredFor_ = account.id;
    pruneUnconfirmed(account.id);
    publishSnapshot();
    saves_.schedule();
    co_return snapshot();
}

// The ledger's word on the restored batch: a restarted file it knows is not sent again, and a
// delivery it lost is recorded again.
Async<int> PhotoUploadManager::reconcileWithLedger(std::string accountId) {
    const auto scope = co_await openLedger(accountId);
    if (!scope)
        co_return 0;
    std::vector<std::string> ids;
    for (const auto& task : tasks_)
        if (isBatchTask(task))
            ids.push_back(task.id());
    const auto reconciled = co_await PhotoQueueRestore::reconcile(
        std::move(ids), [this](const std::string& id) { return task(id); },
        [store = dependencies_.ledger->store, scope = *scope](UploadLedgerFile file) {
            return store->findByFile(scope, std::move(file));
        },
        [this] { return now(); });
    std::vector<UploadLedgerChange> lost;
    for (const auto& sent : reconciled.lost)
        lost.push_back(
            UploadLedgerChange::record(recordOf(sent, *scope, *sent.ack(), UploadLedgerSource::upload)));
    ledgerWriter_.add(std::move(lost));
    co_return reconciled.delivered;
}

Async<UploadQueueState> PhotoUploadManager::restoreAndResume() {
    auto restored = co_await attempt(restoreBody());
    if (restored.ok())
        co_return std::move(restored).value();
    const auto account = co_await dependencies_.account();
    if (account && !account->id.empty())
        std::rethrow_exception(restored.error());
    currentAccountId_.reset();
    co_return snapshot();
}

Async<void> PhotoUploadManager::handleAuthChange() {
    return isolated(&PhotoUploadManager::followAccount);
}

Async<void> PhotoUploadManager::followAccount() {
    auto account = co_await dependencies_.account();
    std::optional<std::string> signedIn;
    if (account && !account->id.empty())
        signedIn = account->id;
    if (restoredFor_ && signedIn != restoredFor_) {
        currentAccountId_ = restoredFor_;
        co_await interruptBatch("Paused because this account signed out.");
        co_await stopTransfers();
        restoredFor_.reset();
        currentAccountId_ = signedIn;
        if (!signedIn) {
            publishSnapshot();
            co_return;
        }
    } else {
        currentAccountId_ = signedIn;
        if (!signedIn || restoredFor_) {
            publishSnapshot();
            co_return;
        }
    }
    const auto restored = co_await restoreAndResume();
    if (!restored.paused && restored.phase == UploadPhase::connecting)
        co_await resumeBody();
    publishSnapshot();
}

Async<UploadQueueState> PhotoUploadManager::resumeRestored() {
    return isolated(&PhotoUploadManager::resumeRestoredBody);
}

Async<UploadQueueState> PhotoUploadManager::resumeRestoredBody() {
    const auto first = snapshot();
    if (!first.paused && (first.phase == UploadPhase::connecting || first.phase == UploadPhase::paused))
        co_return co_await resumeBody();
    co_return first;
}

Async<void> PhotoUploadManager::signOut() {
    return isolated(&PhotoUploadManager::signOutPause);
}

Async<void> PhotoUploadManager::signOutPause() {
    co_await interruptBatch("Paused because this account signed out.");
    co_await stopTransfers();
}

Async<void> PhotoUploadManager::close(std::string) {
    return isolated(&PhotoUploadManager::closeBody);
}

Async<void> PhotoUploadManager::closeBody() {
    co_await stopTransfers();
    closed_ = true;
    saves_.close();
    paused_ = true;
    ledgerWriter_.close();
    transfers_.cancelAll();
    // A connect under way would go on after close returned; it is left at once.
    co_await connection_.leaveConnect();
    // The cancelled transfers end first: what they record on their way out is written below.
    std::vector<Task<void>> stopping;
    for (const auto& [id, running] : transfers_.running())
        stopping.push_back(running);
    for (const Task<void>& running : stopping) {
        try {
            co_await running;
        } catch (...) {
            // Cancelled or failed: either way it has ended, which is all close waits for here.
        }
    }
    if (auto write = ledgerWriter_.writeNow())
        co_await *write;
    co_await releaseResources();
    if (progressEmitTask_)
        progressEmitTask_->cancel();
    progressEmitTask_.reset();
    listeners_.clear();
    reviewReporter_->setListener({});
    preflightListener_ = {};
    // Nothing the manager started runs on after close: its wake-ups and background work are
    // cancelled and awaited, and one asked for later never fires.
    co_await confirmations_.shutdown();
    co_await connection_.shutdown();
    co_await detachedWork().shutdown();
    co_await saves_.shutdown();
    co_await ledgerWriter_.shutdown();
}

// MARK: - The account gate and lookups

Async<UploadAccount> PhotoUploadManager::requireAccountToManage() {
    auto account = co_await dependencies_.account();
    if (!account || account->id.empty())
        throw UploadFailure("Sign in before managing uploads");
    co_return *account;
}

bool PhotoUploadManager::isBatchTask(const StoredUploadTask& task) const {
    return currentBatchId_ && currentAccountId_ && task.textView("batchId") == *currentBatchId_ &&
           task.textView("accountId") == *currentAccountId_;
}

bool PhotoUploadManager::hasOpenTasks(const std::string& accountId,
                                      const std::set<std::string>& setAside) const {
    if (!currentBatchId_)
        return false;
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        return task.textView("batchId") == *currentBatchId_ && task.textView("accountId") == accountId &&
               unfinishedStatuses().contains(task.status()) && !setAside.contains(task.id());
    });
}

std::vector<std::reference_wrapper<const StoredUploadTask>> PhotoUploadManager::accountTasks() const {
    // Not copies: a large batch is walked several times in each review.
    std::vector<std::reference_wrapper<const StoredUploadTask>> out;
    for (const auto& task : tasks_)
        if (isBatchTask(task))
            out.push_back(task);
    return out;
}

StoredUploadTask* PhotoUploadManager::task(const std::string& id) {
    return tasks_.find(id);
}

} // namespace korvane
