#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include "Base/FindError.h"
#include "Concurrency/ActorWakeUp.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/FreedMemory.h"
#include "Concurrency/ThreadPool.h"
#include "Concurrency/WorkerPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneCore/json/ISO8601Date.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/photos/PhotoItemCommands.h"
#include "KorvaneTransfer/photos/PhotoLedgerLookup.h"
#include "KorvaneTransfer/photos/PhotoQueueRestore.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <utility>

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
    , reviewReporter_(
          ReviewProgressReporter::make(std::nullopt, std::chrono::milliseconds(100), clock_, executor()))
    , transfers_(options.concurrency)
    , saves_(executor(), base_, clock_, [this] { return saveQueue(); })
    , ledgerWriter_(executor(), base_, clock_, ledgerApply(dependencies_), logger_,
                    [this] { unrecordedChanged(); })
    , confirmations_(executor(), confirmStep(dependencies_))
    , lease_(store_)
    , captureTimes_(dependencies_.identities, options.identityConcurrency)
    , connection_(executor(), connectionSteps(), options.writeWindow, logger_)
    , run_(runOwner())
    , adds_(addOwner()) {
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
    steps.renewCredential = dependencies_.renewCredential;
    steps.transport = dependencies_.transport;
    steps.sleep = dependencies_.sleep;
    steps.admit = [this](std::string endpoint) { return requireAccountToStart(std::move(endpoint)); };
    steps.admitFailed = [this] { lease_.release(); };
    steps.wanted = [this] { return !run_.paused(); };
    steps.channels = [this] { return transfers_.limit(); };
    steps.hostTrusted = [this] {
        publishSnapshot();
        saves_.schedule();
    };
    return steps;
}

PhotoRunControl::Owner PhotoUploadManager::runOwner() {
    return PhotoRunControl::Owner{
        .tasks = tasks_,
        .inBatch = [this](const StoredUploadTask& task) { return isBatchTask(task); },
        .sending = [this] { return !transfers_.isEmpty(); },
        .refusal = [this]() -> std::optional<std::string> {
            if (!adds_.blocked())
                return std::nullopt;
            return message_.value_or("Resolve the preflight issue first");
        },
        .connect = [this] { return connection_.ensureConnected(); },
        .startFailed =
            [this](const std::exception_ptr& failure) {
                keepFailure(failure, "Unable to connect to the SFTP server");
                return *message_;
            },
        .clearMessage = [this] { message_.reset(); },
        .changed =
            [this] {
                publishSnapshot();
                saves_.schedule();
            },
        .fillSlots = [this] { fillSlots(); },
        .finishBatch = [this] { finishBatch(); },
        .snapshot = [this] { return snapshot(); },
        .batchId = [this] { return currentBatchId_; },
        .concurrency = [this] { return transfers_.limit(); },
        .logger = logger_,
    };
}

PhotoAddSequence::Owner PhotoUploadManager::addOwner() {
    return PhotoAddSequence::Owner{
        .tasks = tasks_,
        .run = run_,
        .ledgerWriter = ledgerWriter_,
        .captureTimes = captureTimes_,
        .dependencies = dependencies_,
        .reporter = reviewReporter_,
        .logger = logger_,
        .scanConcurrency = options_.scanConcurrency,
        .account = [this]() -> Async<UploadAccount> {
            auto account = co_await requireAccountToManage();
            currentAccountId_ = account.id;
            co_return account;
        },
        .hasOpenTasks =
            [this](const std::string& accountId, const std::set<std::string>& setAside) {
                return hasOpenTasks(accountId, setAside);
            },
        .beginBatch =
            [this](const std::optional<std::string>& id) {
                // An id a batch of this queue once had would take that batch's tasks in again.
                const bool known =
                    !id || id->empty() || currentBatchId_ == id ||
                    std::any_of(tasks_.begin(), tasks_.end(),
                                [&](const StoredUploadTask& task) { return task.batchIdView() == *id; });
                currentBatchId_ = known ? Crypto::randomUUID() : *id;
                rate_.samples.clear();
                unconfirmedIds_.clear();
            },
        .batchId = [this] { return currentBatchId_; },
        .hasBatch = [this] { return currentBatchId_ && currentAccountId_; },
        .isRunning = [this](const std::string& id) { return transfers_.isRunning(id); },
        .inBatch = [this](const StoredUploadTask& task) { return isBatchTask(task); },
        .batch = [this] { return accountTasks(); },
        .openLedger = [this](const std::string& accountId) { return openLedger(accountId); },
        .message = [this]() -> std::optional<std::string>& { return message_; },
        .keepFailure = [this](const std::exception_ptr& failure,
                              const std::string& fallback) { keepFailure(failure, fallback); },
        .publish = [this] { publishSnapshot(); },
        .publishState = [this](const UploadQueueState& state) { publishSnapshot(state); },
        .snapshot = [this] { return snapshot(); },
        .scheduleSave = [this] { saves_.schedule(); },
        .holdSaves = [this] { return saves_.hold(); },
        .replacedDropped =
            [this] {
                if (currentAccountId_)
                    pruneUnconfirmed(*currentAccountId_);
            },
        .preflightAnswered =
            [this](const VideoPreflightResult& result) {
                if (preflightListener_)
                    preflightListener_(result);
            },
        .reviewedLocally = [this] { connectAheadOfStart(); },
        .now = [this] { return now(); },
    };
}

void PhotoUploadManager::keepFailure(const std::exception_ptr& failure, const std::string& fallback) {
    message_ = uploadErrorMessage(failure, fallback);
    failureMessage_ = std::pair{*message_, messageCauseOf(failure)};
}

void PhotoUploadManager::unrecordedChanged() {
    if (run_.phase() == UploadPhase::completed)
        describeFinishedBatch();
    publishSnapshot();
    // A save of the queue that failed with the ledger's write gets its next chance.
    saves_.schedule();
}

std::string PhotoUploadManager::now() const {
    return ISO8601Timestamp::string(wallClock_());
}

// MARK: - The snapshot

const PhotoQueueView& PhotoUploadManager::view() const {
    // Asked per item rather than copied whole: only a delivered photo without an acknowledgement
    // can be one the service did not confirm, and a running batch has few or none.
    const auto* unconfirmed = currentAccountId_ ? dependencies_.unconfirmed.get() : nullptr;
    view_.refresh(tasks_, PhotoQueueView::Context{currentAccountId_, currentBatchId_, failureCauses_,
                                                  unconfirmed, ledgerWriter_.unrecordedPaths()});
    return view_;
}

UploadQueueState PhotoUploadManager::snapshot() const {
    UploadQueueState state;
    const auto& view = this->view();
    state.items = view.items();
    UploadCounts counts;
    for (auto status : {ready, queued, uploading, success, failed, cancelled, interrupted, skipped})
        counts.setCount(status, view.count(status));
    const bool hasBatchTask = view.batchTasks() > 0;
    state.totalBytes = view.totalBytes();
    state.completedBytes = view.completedBytes();
    state.transferredBytes = view.transferredBytes();
    state.photo.files = view.files();
    state.counts = counts;
    state.photo.bytes = state.totalBytes;
    state.bytesPerSecond = rate_.bytesPerSecond();
    state.etaSeconds = estimateSecondsLeft(state.totalBytes, state.transferredBytes, state.bytesPerSecond);
    if (hasBatchTask) {
        state.currentBatchId = currentBatchId_;
        state.phase = run_.phase();
        state.active = run_.active();
    }
    state.paused = run_.paused();
    state.reviewing = adds_.reviewing();
    state.message = message_;
    if (message_) {
        state.messageCause = failureMessage_ && failureMessage_->first == *message_ ? failureMessage_->second
                                                                                    : UploadMessageCause{};
    }
    return state;
}

void PhotoUploadManager::publishSnapshot() {
    if (listeners_.empty())
        return;
    // Shared with the listeners, never changed: one that keeps it (the hub) takes no copy.
    const auto state = std::make_shared<const UploadQueueState>(snapshot());
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        listener(state);
}

void PhotoUploadManager::publishSnapshot(const UploadQueueState& state) {
    if (listeners_.empty())
        return;
    // A listener may be removed while it is told; tell the ones registered now.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        listener(state);
}

// MARK: - Listeners and simple reads

Async<std::string> PhotoUploadManager::addListener(UploadQueueListener listener) {
    return isolated(
        [self = shared_from_this(), listener = std::move(listener)]() mutable -> Async<std::string> {
            const std::string id = Crypto::randomUUID();
            auto& stored = self->listeners_[id] = std::move(listener);
            stored(std::make_shared<const UploadQueueState>(self->snapshot()));
            co_return id;
        });
}

Async<void> PhotoUploadManager::removeListener(std::string id) {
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
    if (run_.phase() == UploadPhase::running && !run_.paused() && connection_.isConnected())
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
    const bool reviewStarted = adds_.reviewing();
    tasks_.restore(std::move(stored.tasks), reviewStarted);
    if (!reviewStarted) {
        currentBatchId_ = stored.currentBatchId;
        run_.setPaused(stored.paused);
    }
    connection_.setKnownHosts(stored.knownHosts);
    migratedFrom_ = stored.migratedFrom;
    currentAccountId_ = account.id;
    pruneHistory();

    int restarted = PhotoQueueRestore::restart(
        tasks_.items(), [this](const StoredUploadTask& task) { return isBatchTask(task); }, run_.paused());
    restarted -= co_await reconcileWithLedger(account.id);
    // After the ledger's word: a reviewed task it knows as delivered is no longer waiting.
    const bool anyReady = std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        return isBatchTask(task) && task.status() == ready;
    });
    run_.setPhase(
        PhotoQueueRestore::phaseAfter(anyReady, restarted, run_.paused(), currentBatchId_.has_value()));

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
        lost.push_back(UploadLedgerChange::record(
            PhotoLedgerLookup::recordOf(sent, *scope, *sent.ack(), UploadLedgerSource::upload)));
    ledgerWriter_.flushLedger(std::move(lost));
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
        co_await run_.resume();
    publishSnapshot();
}

Async<UploadQueueState> PhotoUploadManager::resumeRestored() {
    return isolated(&PhotoUploadManager::resumeRestoredBody);
}

Async<UploadQueueState> PhotoUploadManager::resumeRestoredBody() {
    const auto first = snapshot();
    if (!first.paused && (first.phase == UploadPhase::connecting || first.phase == UploadPhase::paused))
        co_return co_await run_.resume();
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
    // No photo begins from here on: one begun while the queue is saved below would be written as
    // still waiting though it may land meanwhile, and the next run would send it again.
    closed_ = true;
    co_await stopTransfers();
    saves_.close();
    run_.setPaused(true);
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
    if (auto write = ledgerWriter_.writeLedgerNow())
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
    return currentBatchId_ && currentAccountId_ && task.batchIdView() == *currentBatchId_ &&
           task.accountIdView() == *currentAccountId_;
}

bool PhotoUploadManager::hasOpenTasks(const std::string& accountId,
                                      const std::set<std::string>& setAside) const {
    if (!currentBatchId_)
        return false;
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        return task.batchIdView() == *currentBatchId_ && task.accountIdView() == accountId &&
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

// MARK: - Adding photos and reviewing the batch

Async<UploadQueueState> PhotoUploadManager::prepare(std::vector<std::string> paths,
                                                    std::vector<std::string> replacing,
                                                    std::optional<std::string> newBatchId) {
    return isolated([self = shared_from_this(), paths = std::move(paths),
                     replacing = std::set<std::string>(replacing.begin(), replacing.end()),
                     newBatchId = std::move(newBatchId)]() mutable -> Async<UploadQueueState> {
        co_return co_await self->adds_.run(std::move(paths), std::move(replacing), std::move(newBatchId));
    });
}

Async<UploadQueueState> PhotoUploadManager::prepare(std::vector<std::string> paths,
                                                    std::vector<std::string> replacing) {
    return prepare(std::move(paths), std::move(replacing), std::nullopt);
}

Async<UploadQueueState> PhotoUploadManager::prepare(std::vector<std::string> paths) {
    return prepare(std::move(paths), {}, std::nullopt);
}

// MARK: - The ledger and the service's confirmation

namespace {

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

// MARK: - Binding and lookups

std::optional<std::string> PhotoUploadManager::ledgerBinding(const std::string& accountId) {
    if (!dependencies_.ledger || accountId.empty())
        return std::nullopt;
    std::exception_ptr failure;
    try {
        const std::string host =
            dependencies_.ledger->apiHost ? dependencies_.ledger->apiHost() : std::string();
        return UploadLedger::scope(host, accountId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ledgerScopeWarned_) {
        ledgerScopeWarned_ = true;
        logger_->warn(
            "the upload ledger has no valid API host; acknowledgements are not recorded",
            {{"event", "upload.ledger.unscoped"}, {"err", uploadErrorMessage(failure, "unscoped")}});
    }
    return std::nullopt;
}

Async<std::optional<std::string>> PhotoUploadManager::openLedger(const std::string& accountId) {
    if (!dependencies_.ledger)
        co_return std::nullopt;
    auto scope = ledgerBinding(accountId);
    if (!scope)
        co_return std::nullopt;
    std::exception_ptr failure = (co_await attempt(dependencies_.ledger->store->load())).error();
    if (failure) {
        logger_->warn(
            "the upload ledger could not be read; checking every file",
            {{"event", "upload.ledger.unavailable"}, {"err", uploadErrorMessage(failure, "unavailable")}});
        co_return std::nullopt;
    }
    co_return scope;
}

// MARK: - Acknowledgements and confirmation

void PhotoUploadManager::recordTransferAck(const std::string& id) {
    auto* found = task(id);
    if (!found)
        return;
    found->setAck(UploadAcknowledgement::transfer);
    const bool unread = captureTimes_.takeUnread(id);
    if (!(unread && !hasText(found->capturedAt()))) {
        if (auto scope = ledgerBinding(found->accountId())) {
            auto record = PhotoLedgerLookup::recordOf(*found, *scope, UploadAcknowledgement::transfer,
                                                      UploadLedgerSource::upload);
            ledgerWriter_.flushLedger({UploadLedgerChange::record(std::move(record))});
            found = task(id);
        }
    }
    if (found && dependencies_.confirm && hasText(found->capturedAt()))
        confirmations_.add(*found);
}

Async<void> PhotoUploadManager::confirmUploaded(std::vector<StoredUploadTask> tasks) {
    auto logFailure = [&](const std::exception_ptr& failure) {
        logger_->warn("could not confirm uploaded photos; keeping their transfer acknowledgement",
                      {{"event", "upload.confirm.failed"},
                       {"upload", LogFields{{"batchId", currentBatchId_}, {"itemCount", tasks.size()}}},
                       {"err", uploadErrorMessage(failure, "confirmation failed")}});
    };
    std::exception_ptr failure;
    std::optional<UploadAccount> account;
    auto accountResult = co_await attempt(requireAccountToManage());
    failure = accountResult.error();
    if (accountResult.ok())
        account = std::move(accountResult).value();
    if (failure) {
        logFailure(failure);
        co_return;
    }
    std::vector<StoredUploadTask> kept;
    for (auto& task : tasks)
        if (task.accountId() == account->id && hasText(task.capturedAt()))
            kept.push_back(task);
    if (kept.empty())
        co_return;
    std::vector<UploadConfirmCandidate> candidates;
    for (const auto& task : kept)
        candidates.push_back({task.id(), task.name(), *task.capturedAt()});
    std::map<std::string, std::int64_t> imageIds;
    auto imageIdsResult = co_await attempt(dependencies_.confirm(*account, candidates));
    failure = imageIdsResult.error();
    if (imageIdsResult.ok())
        imageIds = std::move(imageIdsResult).value();
    if (failure) {
        logFailure(failure);
        co_return;
    }
    if (dependencies_.unconfirmed) {
        std::vector<std::pair<std::string, bool>> marks;
        for (const auto& task : kept)
            marks.emplace_back(task.id(), !imageIds.contains(task.id()));
        dependencies_.unconfirmed->update(account->id, marks);
    }
    std::vector<UploadLedgerChange> changes;
    for (auto& handed : kept) {
        const std::string id = handed.id();
        // The queue's task changes where it is; one no longer queued only tells the ledger.
        auto* current = task(id);
        StoredUploadTask& record = current ? *current : handed;
        if (record.status() != success)
            continue;
        const auto scope = ledgerBinding(record.accountId());
        if (auto image = imageIds.find(id); image != imageIds.end()) {
            record.setImageId(image->second);
            record.setAck(UploadAcknowledgement::server);
            unconfirmedIds_.erase(id);
            if (scope)
                changes.push_back(UploadLedgerChange::record(PhotoLedgerLookup::recordOf(
                    record, *scope, UploadAcknowledgement::server, UploadLedgerSource::upload)));
        } else {
            record.setAck(std::nullopt);
            unconfirmedIds_.insert(id);
            if (scope)
                changes.push_back(UploadLedgerChange::forget(*scope, record.canonicalPath()));
        }
    }
    ledgerWriter_.flushLedger(std::move(changes));
    publishSnapshot();
    saves_.schedule();
}

void PhotoUploadManager::pruneUnconfirmed(const std::string& accountId) {
    if (!dependencies_.unconfirmed || accountId.empty() || restoredFor_ != accountId ||
        currentAccountId_ != accountId)
        return;
    std::set<std::string> ids;
    for (const auto& task : tasks_)
        if (task.accountId() == accountId)
            ids.insert(task.id());
    dependencies_.unconfirmed->retain(accountId, ids);
}

// MARK: - Start, pause, resume

Async<void> PhotoUploadManager::connectAhead() {
    return isolated(&PhotoUploadManager::beginConnectAhead);
}

Async<void> PhotoUploadManager::releaseAhead() {
    return isolated(&PhotoUploadManager::letGoOfAhead);
}

void PhotoUploadManager::beginConnectAhead() {
    aheadWanted_ = !closed_;
}

void PhotoUploadManager::connectAheadOfStart() {
    if (!aheadWanted_)
        return;
    aheadWanted_ = false;
    // Only where the start would connect at once: a paused run takes no connection until a start
    // unpauses it, a blocked one is refused its start, and one under way is connected already.
    if (closed_ || !currentAccountId_ || run_.paused() || run_.active() || adds_.blocked())
        return;
    // An add whose files the queue or this computer's ledger all knew sends nothing: that is known
    // before the service is asked, and no connection is set up for it.
    const auto batch = accountTasks();
    if (std::none_of(batch.begin(), batch.end(),
                     [](const StoredUploadTask& task) { return task.status() == ready; }))
        return;
    connection_.connectAhead();
}

Async<void> PhotoUploadManager::letGoOfAhead() {
    aheadWanted_ = false;
    if (!connection_.heldAhead() || run_.active())
        co_return;
    // No batch took it up: let go as a finished batch lets go of its connection, the lease with it.
    co_await connection_.leaveConnect();
    co_await releaseResources();
}

Async<UploadQueueState> PhotoUploadManager::start() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return co_await self->run_.start(); });
}

Async<UploadQueueState> PhotoUploadManager::pause() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return self->run_.pause(); });
}

Async<UploadQueueState> PhotoUploadManager::resume() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return co_await self->run_.resume(); });
}

Async<void> PhotoUploadManager::interruptBatch(std::string message) {
    run_.setPaused(true);
    bool any = false;
    for (auto& task : tasks_) {
        if (!isBatchTask(task))
            continue;
        any = true;
        if (!PhotoItemCommands::isInterruptible(task.status()))
            continue;
        transfers_.cancel(task.id());
        PhotoItemCommands::interrupt(task, message);
    }
    run_.setPhase(any ? UploadPhase::paused : UploadPhase::idle);
    co_await releaseResources();
    if (auto write = ledgerWriter_.writeLedgerNow())
        co_await *write;
    publishSnapshot();
    saves_.schedule();
}

Async<void> PhotoUploadManager::stopTransfers() {
    saves_.cancelScheduled();
    if (auto write = ledgerWriter_.writeLedgerNow())
        co_await *write;
    if (auto save = saves_.saveNow())
        co_await save;
}

// MARK: - The scheduler and one transfer

void PhotoUploadManager::fillSlots() {
    if (closed_)
        return;
    if (run_.holdWhilePaused())
        return;
    startTransfers(view(), nullptr);
}

std::optional<std::string> PhotoUploadManager::startTransfers(const PhotoQueueView& view,
                                                              const Task<void>* carrier) {
    const auto inBatch = [this](const StoredUploadTask& task) { return isBatchTask(task); };
    const auto find = [this](const std::string& id) -> const StoredUploadTask* { return task(id); };
    std::optional<std::string> carried;
    // The queued places as the view last saw them: a task started here is no longer queued, and
    // `next` reads each task's status, so it is passed over without the view made again.
    while (auto* next = transfers_.next(tasks_.items(), view.queued(), inBatch, find)) {
        next->setStatus(uploading);
        next->setProgress(0);
        next->setTransferredBytes(0);
        next->setError(std::nullopt);
        std::string id = next->id();
        publishSoon();
        saves_.schedule();
        if (carrier && !carried) {
            transfers_.started(id, *carrier);
            carried = std::move(id);
            continue;
        }
        transfers_.started(id, detached([self = shared_from_this(), id]() -> Async<void> {
                               // One photo after another in this task, as long as each leaves its
                               // slot to the next: a task of its own for each waited behind
                               // every other job of the strand before its first step.
                               for (std::optional<std::string> current = id; current;) {
                                   co_await self->transfer(*current);
                                   current = self->transferEnded(*current);
                               }
                           }));
    }
    return carried;
}

std::optional<std::string> PhotoUploadManager::transferEnded(const std::string& id) {
    // The task that carried it goes on with the next photo, unless it was stopped.
    std::optional<Task<void>> carrier = transfers_.take(id);
    if (isCancelled())
        carrier.reset();
    // Told by the view: a look at every task per ended transfer made a batch quadratic. The
    // landing is the file's last progress.
    const auto& view = this->view();
    rate_.record(view.transferredBytes());
    if (run_.holdWhilePaused())
        return std::nullopt;
    const bool more = view.count(queued) + view.count(uploading) > 0;
    if (!more) {
        finishBatch();
        return std::nullopt;
    }
    if (closed_)
        return std::nullopt;
    return startTransfers(view, carrier ? &*carrier : nullptr);
}

void PhotoUploadManager::leaseLost() {
    const std::string scope = lease_.leaseScope().value_or("");
    const UploadStateError busy("Another upload process holds the " + scope + " lease", store_.path());
    logger_->error("could not start the upload batch", {{"event", "upload.batch.start_failed"},
                                                        {"upload", LogFields{{"batchId", currentBatchId_}}},
                                                        {"err", busy.message()}});
    run_.setPaused(true);
    message_ = busy.message();
    failureMessage_ = std::pair{*message_, messageCauseOf(std::make_exception_ptr(busy))};
    // Stop writing at once: the other process now sends for this account. A photo already on
    // its way whole writes nothing more; it is let land and recorded before the connection goes.
    std::vector<Task<void>> landing;
    for (const auto& [id, running] : transfers_.running()) {
        if (running.isCurrent())
            continue;
        if (transfers_.isHandedOver(id))
            landing.push_back(running);
        else
            running.cancel();
    }
    run_.setPhase(UploadPhase::pausing);
    // Forget the lease without touching its directory, which now belongs to the other holder.
    lease_.forget();
    detached([self = shared_from_this(), landing = std::move(landing)]() -> Async<void> {
        for (const auto& transfer : landing)
            (void)co_await attempt(transfer);
        co_await self->releaseResources();
    });
    publishSnapshot();
    saves_.schedule();
}

Async<void> PhotoUploadManager::transfer(std::string id) {
    int reconnects = 0;
    for (;;) {
        std::exception_ptr failure;
        bool fromUpload = false;
        std::shared_ptr<UploadTransport> used;
        try {
            co_await connection_.ensureConnected();
            // A lease taken over after a stall is another process's now: send nothing more.
            if (lease_.isLost()) {
                if (auto* found = task(id)) {
                    found->setStatus(queued);
                    found->setProgress(0);
                    found->setTransferredBytes(0);
                }
                leaseLost();
                co_return;
            }
            used = connection_.transport();
            auto* found = task(id);
            if (!used || !found)
                throw UploadFailure("SFTP transport is unavailable");
            const int attempt = transfers_.beginAttempt(id);
            const auto size = std::int64_t(found->size());
            const std::string local = found->path();
            const std::string remote = PhotoTransferSlots::remotePathOf(*found);
            fromUpload = true;
            // The transport tells of progress and of the hand-over on its own threads; each is
            // taken up on the strand.
            const auto onStrand = [weak = weak_from_this()](auto call) {
                if (auto self = weak.lock())
                    self->detached([weak, call]() -> Async<void> {
                        if (auto self = weak.lock())
                            call(*self);
                        co_return;
                    });
            };
            co_await used->upload(
                local, remote,
                [onStrand, id, attempt, size](std::int64_t sent, std::int64_t) {
                    // The file's end is told by its landing, which follows at once: a job of its own
                    // for it was one more per photo on the strand.
                    if (sent < size)
                        onStrand(
                            [=](PhotoUploadManager& self) { self.progressTick(id, attempt, sent, size); });
                },
                // Only the host's answers are awaited now: the next photo may take the channel.
                [onStrand, id, attempt] {
                    onStrand([=](PhotoUploadManager& self) { self.handedOver(id, attempt); });
                });
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (auto* found = task(id)) {
                found->setStatus(success);
                found->setProgress(100);
                found->setTransferredBytes(found->size());
                found->setFinishedAt(now());
                found->setError(std::nullopt);
            }
            transfers_.forgetAttempts(id);
            recordTransferAck(id);
            publishSoon();
            saves_.schedule();
            co_return;
        }
        auto* found = task(id);
        const bool stopped = isCancelled() || (found && found->status() == cancelled);
        if (!stopped && PhotoConnection::isRetryable(failure) && reconnects < 2) {
            if (found)
                found->setError("Connection dropped; reconnecting\u2026");
            if (fromUpload)
                co_await connection_.drop(used);
            publishSnapshot();
            co_await dependencies_.sleep(reconnects == 0 ? Clock::Duration(std::chrono::milliseconds(250))
                                                         : Clock::Duration(std::chrono::seconds(1)));
            ++reconnects;
            continue;
        }
        found = task(id);
        if (found) {
            if (stopped) {
                if (found->status() == cancelled) {
                    found->setError("Cancelled");
                } else {
                    found->setStatus(interrupted);
                    found->setError("Upload interrupted");
                }
            } else {
                found->setStatus(failed);
                found->setError(
                    failureCauses_.record(id, uploadErrorMessage(failure, "Upload failed"), failure));
            }
            found->setProgress(0);
            found->setTransferredBytes(0);
            found->setFinishedAt(now());
        }
        transfers_.forgetAttempts(id);
        publishSnapshot();
        saves_.schedule();
        co_return;
    }
}

void PhotoUploadManager::handedOver(const std::string& id, int attempt) {
    if (!transfers_.isCurrentAttempt(id, attempt) || closed_)
        return;
    transfers_.handedOver(id);
    fillSlots();
}

void PhotoUploadManager::progressTick(const std::string& id, int attempt, std::int64_t sent,
                                      std::int64_t size) {
    if (!transfers_.isCurrentAttempt(id, attempt))
        return;
    auto* found = task(id);
    if (found && found->status() == uploading) {
        std::int64_t done = sent;
        if (done < 0)
            done = size > 0 ? 0 : size;
        if (done >= size)
            done = size;
        found->setTransferredBytes(double(done));
        const int percent = size > 0 ? int(std::min<std::int64_t>(done * 100 / size, 99)) : 99;
        found->setProgress(percent);
    }
    const std::int64_t batchBytes = view().transferredBytes();
    rate_.record(batchBytes);
    publishSoon();
}

// A transfer's start, landing and progress reach the listeners at most every 100 ms, as one
// state: every state holds the whole queue, and a batch of thousands of small photos told of
// each start and landing spent the strand (and the hub and the window after it) on making,
// merging and showing states nobody could see go by. Each state costs the hub and the window a
// look at every item, so a long queue is told less often: 50 µs of wait for every task, up to half
// a second (a quarter of a second at 5,000 photos). A batch that waits on a slow link then costs
// no more each second for being longer, up to 10,000 photos.
void PhotoUploadManager::publishSoon() {
    if (progressEmitTask_)
        return;
    const auto interval =
        std::clamp<Clock::Duration>(std::chrono::microseconds(50 * std::int64_t(tasks_.size())),
                                    std::chrono::milliseconds(100), std::chrono::milliseconds(500));
    progressEmitTask_ = wakeAfter(base_, weak_from_this(), clock_, interval, [](PhotoUploadManager& self) {
        self.progressEmitTask_.reset();
        self.publishSnapshot();
    });
}

// MARK: - Finishing a batch

void PhotoUploadManager::finishBatch() {
    const auto batch = accountTasks();
    if (batch.empty()) {
        run_.setPhase(UploadPhase::idle);
        return;
    }
    for (const StoredUploadTask& task : batch) {
        const auto status = task.status();
        if (status == ready || status == queued || status == uploading)
            return;
    }
    if (run_.phase() == UploadPhase::completed || settling_)
        return;
    if (confirmations_.isBusy() || ledgerWriter_.isBusy()) {
        settling_ = true;
        detached([self = shared_from_this()]() -> Async<void> { co_await self->settle(); });
        return;
    }
    run_.setPhase(UploadPhase::completed);
    run_.setPaused(false);
    int attention = 0, succeeded = 0, unconfirmed = 0, confirmed = 0, skippedCount = 0;
    for (const StoredUploadTask& task : batch) {
        switch (task.status()) {
        case failed:
        case interrupted:
            ++attention;
            break;
        case success:
            ++succeeded;
            if (unconfirmedIds_.contains(task.id()))
                ++unconfirmed;
            if (task.ack() == UploadAcknowledgement::server)
                ++confirmed;
            break;
        case skipped:
            ++skippedCount;
            break;
        default:
            break;
        }
    }
    describeFinishedBatch();
    logger_->info("finished an upload batch", {{"event", "upload.batch.done"},
                                               {"upload", LogFields{{"batchId", currentBatchId_},
                                                                    {"itemCount", batch.size()},
                                                                    {"succeeded", succeeded},
                                                                    {"confirmed", confirmed},
                                                                    {"unconfirmed", unconfirmed},
                                                                    {"failed", attention},
                                                                    {"skipped", skippedCount}}}});
    detached([self = shared_from_this()]() -> Async<void> { co_await self->releaseResources(); });
    publishSnapshot();
    saves_.schedule();
}

Async<void> PhotoUploadManager::settle() {
    if (auto confirmation = confirmations_.confirmNow()) {
        try {
            co_await *confirmation;
        } catch (...) {
            // The confirmation logs its own failure; settling goes on regardless.
        }
    }
    if (auto write = ledgerWriter_.writeLedgerNow()) {
        try {
            co_await *write;
        } catch (...) {
            // The ledger write logs and keeps its own failure; settling goes on regardless.
        }
    }
    settling_ = false;
    if (!run_.paused())
        finishBatch();
}

void PhotoUploadManager::describeFinishedBatch() {
    int attention = 0, unconfirmed = 0, unrecorded = 0;
    for (const StoredUploadTask& task : accountTasks()) {
        const auto status = task.status();
        if (status == failed || status == interrupted)
            ++attention;
        if (status == success && unconfirmedIds_.contains(task.id()))
            ++unconfirmed;
        if (status == success && ledgerWriter_.unrecordedPaths().contains(task.canonicalPath()))
            ++unrecorded;
    }
    if (attention > 0) {
        message_ = "Upload finished with " + std::to_string(attention) + " file" +
                   (attention == 1 ? "" : "s") + " needing attention.";
    } else if (unconfirmed > 0) {
        message_ = "Korvane did not confirm " + std::to_string(unconfirmed) + " uploaded photo" +
                   (unconfirmed == 1 ? "" : "s") + "; " + (unconfirmed == 1 ? "it" : "they") +
                   " will be checked again next time.";
    } else if (unrecorded > 0) {
        // Kept in memory and tried again until the ledger takes them; the queue's file holds
        // them as sent meanwhile, so neither this run nor the next sends them again.
        message_ = "Uploaded, but this computer could not record " + std::to_string(unrecorded) +
                   (unrecorded == 1 ? " of them yet \u2014 it will not be sent again."
                                    : " of them yet \u2014 they will not be sent again.");
    } else {
        message_.reset();
    }
}

// MARK: - The upload lease and the connection's resources

Async<void> PhotoUploadManager::requireAccountToStart(std::string endpoint) {
    if (!currentAccountId_)
        throw UploadFailure("Sign in before starting an upload");
    co_await lease_.hold(UploadStateStore::uploadScope(*currentAccountId_, endpoint));
}

Async<void> PhotoUploadManager::releaseResources() {
    co_await connection_.release();
    lease_.release();
}

// MARK: - Saving the queue

namespace {

// A queue whose saves leave enough freed memory behind to be worth returning to the system.
constexpr std::size_t largeQueue = 10'000;

bool lockHeld(const std::exception_ptr& failure) {
    return findError<ProperLockfile::LockedError>(failure) != nullptr;
}

} // namespace

Async<PhotoSaveScheduler::Outcome> PhotoUploadManager::saveQueue() {
    using Outcome = PhotoSaveScheduler::Outcome;
    std::exception_ptr failure;
    try {
        // The body runs on the strand, under the file's lock, and the queue as it is then is
        // written out from there task by task: a copy of a large queue, and its whole text, cost
        // hundreds of megabytes at the end of a review of a large folder.
        co_await store_.save(
            [this](PortableUploadState& state) -> std::span<const StoredUploadTask> {
                // Every queued id is known: what is not was added by another process meanwhile, and
                // is written after this process's queue.
                std::erase_if(state.tasks, [this](const StoredUploadTask& stored) {
                    return tasks_.inKnownIDs(stored.textView("id"));
                });
                state.paused = run_.paused();
                state.knownHosts = connection_.knownHosts();
                state.currentBatchId = currentBatchId_;
                return tasks_.tasks();
            },
            [this](std::string_view id) { return tasks_.inKnownIDs(id); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // What the save read of a large queue, and the copies the review or batch before it
        // made, are freed by now, but the allocator keeps their pages: a review of 100,000
        // photos left the process hundreds of megabytes above what it holds. Hand them back.
        if (tasks_.size() >= largeQueue)
            co_await WorkerPool::shared().run([] { releaseFreedMemory(); });
        co_return Outcome::saved;
    }
    logger_->warn(
        "could not save the upload queue",
        {{"event", "upload.persist_failed"}, {"err", uploadErrorMessage(failure, "persist failed")}});
    // A lock left by a process that died while saving is taken over once it is 30 s old. The
    // last change of a batch may fall before that, so a save the lock kept out is tried again.
    co_return lockHeld(failure) ? Outcome::keptOut : Outcome::failed;
}

void PhotoUploadManager::pruneHistory() {
    const double cutoff =
        std::chrono::duration<double, std::milli>(wallClock_().time_since_epoch()).count() - 2'592'000'000.0;
    tasks_.removeIf([&](const StoredUploadTask& task) {
        const auto status = task.status();
        if (status != success && status != cancelled && status != skipped)
            return false;
        const auto finished = task.finishedAt();
        const auto at = parseISO8601Date(finished ? *finished : task.addedAt());
        return at && std::chrono::duration<double, std::milli>(at->time_since_epoch()).count() < cutoff;
    });
}

// MARK: - The user's commands on photos and groups

namespace {

// Lets other work on the strand run between two chunks of a long removal.
auto yieldTo(Executor& executor) {
    return switchTo(executor);
}

} // namespace

Async<UploadQueueState> PhotoUploadManager::cancel(std::string id) {
    return isolated(&PhotoUploadManager::resetItem, id);
}

Async<UploadQueueState> PhotoUploadManager::retry(std::string id) {
    return isolated(&PhotoUploadManager::uploadAgain, id);
}

Async<UploadQueueState> PhotoUploadManager::retryFailed() {
    return isolated(&PhotoUploadManager::retryBody);
}

Async<UploadQueueState> PhotoUploadManager::remove(std::string id) {
    return isolated(&PhotoUploadManager::removeItem, id);
}

Async<UploadRemoveCounts> PhotoUploadManager::removeMany(std::vector<std::string> ids,
                                                         std::function<Async<void>()> beforeChunk) {
    return isolated(&PhotoUploadManager::cancelItems, std::move(ids), std::move(beforeChunk));
}

Async<UploadRemoveCounts> PhotoUploadManager::removeMany(std::vector<std::string> ids) {
    return removeMany(std::move(ids), {});
}

Async<bool> PhotoUploadManager::refusesStart() {
    return isolated([self = shared_from_this()]() -> Async<bool> { co_return self->adds_.blocked(); });
}

Async<UploadQueueState> PhotoUploadManager::recheckBatch() {
    return isolated(&PhotoUploadManager::recheck);
}

Async<UploadQueueState> PhotoUploadManager::clearFailed() {
    return isolated(&PhotoUploadManager::clearList);
}

Async<UploadQueueState> PhotoUploadManager::clearFinished() {
    return isolated(&PhotoUploadManager::clearFinishedBody);
}

UploadQueueState PhotoUploadManager::resetItem(const std::string& id) {
    StoredUploadTask* found = PhotoItemCommands::find(tasks_, id, currentAccountId_);
    if (!found)
        throw UploadFailure("Upload item not found");
    transfers_.cancel(id);
    PhotoItemCommands::cancel(*found, now());
    publishSnapshot();
    saves_.schedule();
    return snapshot();
}

Async<UploadQueueState> PhotoUploadManager::uploadAgain(std::string id) {
    const auto find = [&] { return PhotoItemCommands::find(tasks_, id, currentAccountId_); };
    auto* found = find();
    if (!found)
        throw UploadFailure("Upload item not found");
    if (PhotoItemCommands::retryLeaves(found->status()))
        co_return snapshot();
    if (!currentBatchId_ || found->batchId() != *currentBatchId_) {
        const auto batch = accountTasks();
        if (std::any_of(batch.begin(), batch.end(), [](const StoredUploadTask& task) {
                return task.status() == ready || task.status() == queued || task.status() == uploading;
            }))
            throw UploadFailure("Finish the current batch before retrying an older upload");
        currentBatchId_ = found->batchId();
    }
    PhotoItemCommands::refreshFile(*found);
    PhotoItemCommands::requeue(*found);
    publishSnapshot();
    saves_.schedule();
    if (!run_.paused())
        co_return co_await run_.resume();
    co_return snapshot();
}

Async<UploadQueueState> PhotoUploadManager::retryBody() {
    std::vector<std::string> ids;
    for (const auto& task : tasks_)
        if (isBatchTask(task) && PhotoItemCommands::isFailed(task.status()))
            ids.push_back(task.id());
    bool anyQueued = false;
    for (const auto& id : ids) {
        auto* found = task(id);
        if (!found)
            continue;
        std::exception_ptr failure;
        try {
            PhotoItemCommands::refreshFile(*found);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            found->setError(failureCauses_.record(
                id, uploadErrorMessage(failure, "The local file is unavailable"), failure));
            continue;
        }
        PhotoItemCommands::requeue(*found);
        anyQueued = true;
    }
    publishSnapshot();
    saves_.schedule();
    if (anyQueued && !run_.paused())
        co_return co_await run_.resume();
    co_return snapshot();
}

UploadQueueState PhotoUploadManager::removeItem(const std::string& id) {
    if (transfers_.isRunning(id))
        throw UploadFailure("Cancel the upload first");
    tasks_.remove(id);
    return tidyUp();
}

UploadQueueState PhotoUploadManager::tidyUp() {
    if (accountTasks().empty()) {
        currentBatchId_.reset();
        run_.setPhase(UploadPhase::idle);
    }
    if (currentAccountId_)
        pruneUnconfirmed(*currentAccountId_);
    publishSnapshot();
    saves_.schedule();
    return snapshot();
}

Async<UploadRemoveCounts> PhotoUploadManager::cancelItems(std::vector<std::string> ids,
                                                          std::function<Async<void>()> beforeChunk) {
    if (beforeChunk)
        co_await beforeChunk();
    const auto removal = co_await PhotoItemCommands::removeMany(
        tasks_, std::move(ids), currentAccountId_,
        [this](const std::string& id) { return transfers_.isRunning(id); },
        [this, beforeChunk]() -> Async<void> {
            co_await yieldTo(executor());
            if (beforeChunk)
                co_await beforeChunk();
        });
    if (!removal.tried)
        co_return removal.counts;
    if (currentAccountId_)
        pruneUnconfirmed(*currentAccountId_);
    if (removal.counts.removed > 0) {
        if (accountTasks().empty()) {
            currentBatchId_.reset();
            run_.setPhase(UploadPhase::idle);
        }
        publishSnapshot();
        saves_.schedule();
    }
    co_return removal.counts;
}

Async<UploadQueueState> PhotoUploadManager::recheck() {
    const auto state = snapshot();
    const auto& counts = state.counts;
    if (counts.count(ready) + counts.count(queued) + counts.count(uploading) + counts.count(interrupted) > 0)
        co_return co_await adds_.run({}, {});
    co_return state;
}

UploadQueueState PhotoUploadManager::clearList() {
    if (currentAccountId_)
        tasks_.removeIf([&](const StoredUploadTask& task) {
            return task.accountId() == *currentAccountId_ && PhotoItemCommands::isFailed(task.status());
        });
    message_.reset();
    return tidyUp();
}

UploadQueueState PhotoUploadManager::clearFinishedBody() {
    if (currentAccountId_)
        tasks_.removeIf([&](const StoredUploadTask& task) {
            return task.accountId() == *currentAccountId_ && PhotoItemCommands::isFinished(task.status());
        });
    return tidyUp();
}

} // namespace korvane
