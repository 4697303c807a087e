/*
 * Holds the photo upload queue as one actor and joins the parts that review, connect, send,
 * confirm and record its photos. Those parts work on the same task list by reference and call back
 * into the manager for what crosses their borders: the account, the batch id, the message and the
 * snapshot. Public calls enter through `isolated` and mostly hand over to a part. Most lasting
 * changes end in `changed()`, which tells the listeners at once and schedules a save of the queue,
 * while transfer progress goes through the slower `publishSoon()`. A batch ends in
 * `finishBatch()`, which waits for open confirmations and ledger writes before it marks the batch
 * completed and lets go of the connection and the lease.
 */
#include "KorvaneTransfer/photos/PhotoUploadManager.h"

#include "Concurrency/ActorWakeUp.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/ThreadPool.h"
#include "Crypto/Crypto.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneHome/upload/UploadStateError.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadStopClassifier.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/model/UploadStatusSets.h"
#include "KorvaneTransfer/photos/PhotoBatchSummary.h"
#include "KorvaneTransfer/photos/PhotoItemCommands.h"
#include "KorvaneTransfer/photos/PhotoQueueFile.h"
#include "KorvaneTransfer/photos/PhotoQueueRestore.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <utility>

namespace korvane {

using enum UploadItemStatus;

namespace {

// Without a ledger the writer gets a null function, not one that does nothing, so it can tell that
// there is nowhere to write. Otherwise the lambda keeps its own copy of the store handle and does
// not refer back to the dependencies.
PhotoLedgerWriter::Apply ledgerApply(const PhotoUploadDependencies& dependencies) {
    if (!dependencies.ledger) {
        return nullptr;
    }
    return [store = dependencies.ledger->store](std::vector<UploadLedgerChange> changes) {
        return store->apply(std::move(changes));
    };
}

} // namespace

// Raises the three plain counts to at least 1: a concurrency of 0 or a write window of -3 both
// become 1. The identity concurrency goes through as given, so an absent value stays absent and a
// 0 is not raised here.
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
    // The parts are given their owner here because the constructor cannot do it: no shared pointer
    // owns the object until `new` has returned. A manager built without these calls would have
    // parts that know no owner.
    manager->saves_.attach(manager);
    manager->ledgerWriter_.attach(manager);
    manager->confirmations_.attach(manager);
    manager->connection_.attach(manager);
    return manager;
}

// Members are built in the order the class declares them, whatever order this list has. Parts that
// read an earlier member while being built, as the saves do with the clock or the ledger writer
// with `dependencies_`, need that member declared before them. They read `dependencies_` and not
// the parameter, which has been moved from.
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
    , saves_(executor(), base_, clock_,
             [this] {
                 // The pause flag, known hosts and batch id are read when the save runs, not when
                 // it was scheduled, so the file gets their values of that moment together with
                 // the tasks.
                 return PhotoQueueFile::save(
                     store_, tasks_,
                     [this](PortableUploadState& state) {
                         state.paused = run_.paused();
                         state.knownHosts = connection_.knownHosts();
                         state.currentBatchId = currentBatchId_;
                     },
                     *logger_);
             })
    , ledgerWriter_(executor(), base_, clock_, ledgerApply(dependencies_), logger_,
                    [this] { unrecordedChanged(); })
    , confirmations_(executor(), dependencies_.confirm ? PhotoConfirmQueue::Confirm(
                                                             [this](std::vector<StoredUploadTask> tasks) {
                                                                 // The confirmation queue calls `acks_`, and `acks_`
                                                                 // in turn is given the confirmation queue. The
                                                                 // lambda only stores `this`, which lets the two be
                                                                 // built one after the other, but it must not be
                                                                 // called before both exist.
                                                                 return acks_.confirm(std::move(tasks));
                                                             })
                                                       : nullptr)
    , lease_(store_)
    , captureTimes_(dependencies_.identities, options.identityConcurrency)
    , acks_({tasks_, ledgerWriter_, confirmations_, captureTimes_, dependencies_, logger_}, *this)
    , connection_(executor(),
                  {dependencies_.credential, dependencies_.renewCredential, dependencies_.transport,
                   dependencies_.sleep, dependencies_.words},
                  *this, options.writeWindow, logger_)
    , run_(tasks_, *this, logger_)
    , adds_({tasks_, run_, ledgerWriter_, captureTimes_, dependencies_, reviewReporter_, logger_,
             options_.scanConcurrency},
            *this, *this)
    , sending_({tasks_, transfers_, connection_, lease_, run_, acks_, rate_, failureCauses_,
                dependencies_.sleep, dependencies_.words},
               *this)
    , items_({tasks_, transfers_, run_, adds_, failureCauses_, executor(), dependencies_.words}, *this) {
    // Gives the rate its time in milliseconds with fractions, so 1.5 seconds reads as 1500.0. It
    // takes the clock that also drives the timers, not the wall clock used for timestamps.
    rate_.now = [&clock = clock_] {
        return std::chrono::duration<double, std::milli>(clock.now().time_since_epoch()).count();
    };
}

PhotoUploadManager::~PhotoUploadManager() = default;

// ---- What the parts ask ----

Async<UploadAccount> PhotoUploadManager::signedInAccount() {
    auto account = co_await requireAccountToManage();
    // Set only after the account check has passed. A check that throws leaves the earlier account
    // id in place.
    currentAccountId_ = account.id;
    co_return account;
}

// Takes the caller's id only if it is present, not empty and carried by neither the current batch
// nor a task in the queue; otherwise the batch gets a random one. With "A" as the current batch,
// asking for "A" gives a new UUID, while an unseen "B" is kept. The test for a missing id has to
// stay first, since the search through the tasks dereferences it.
void PhotoUploadManager::beginBatch(const std::optional<std::string>& id) {
    // An id a batch of this queue once had would take that batch's tasks in again.
    const bool known = !id || id->empty() || currentBatchId_ == id ||
                       std::any_of(tasks_.begin(), tasks_.end(),
                                   [&](const StoredUploadTask& task) { return task.batchIdView() == *id; });
    currentBatchId_ = known ? Crypto::randomUUID() : *id;
    // Samples of the previous batch would otherwise count towards the speed and the time left of
    // the new one.
    rate_.samples.clear();
    acks_.forgetUnconfirmed();
}

// Before an account is known there is nobody to prune for, so the call does nothing.
void PhotoUploadManager::entriesRemoved() {
    if (currentAccountId_) {
        pruneUnconfirmed(*currentAccountId_);
    }
}

void PhotoUploadManager::preflightAnswered(const VideoPreflightResult& result) {
    if (preflightListener_) {
        preflightListener_(result);
    }
}

// The listeners are told within this call, the save is only scheduled. Code that alters tasks or
// the run's state should end here, since `publishSnapshot()` alone leaves the change unsaved.
void PhotoUploadManager::changed() {
    publishSnapshot();
    saves_.schedule();
}

// The lease's scope is made from the account and the endpoint together, so an account is needed
// before it can be asked for. Without one this throws the sign-in failure and no lease is taken.
Async<void> PhotoUploadManager::admitConnect(std::string endpoint) {
    if (!currentAccountId_) {
        throw UploadFailure(dependencies_.words(UploadNote{.kind = UploadNoteKind::signInToUpload}),
                            UploadFailureCause::other);
    }
    co_await lease_.hold(UploadStateStore::uploadScope(*currentAccountId_, endpoint));
}

// An empty answer means the start may go on. When adding is blocked, the failure repeats the
// message already on show, if there is one, so that the user reads the same reason twice and not a
// general one.
std::optional<UploadFailure> PhotoUploadManager::startRefusal() const {
    if (!adds_.blocked()) {
        return std::nullopt;
    }
    return UploadFailure(
        message_.value_or(dependencies_.words(UploadNote{.kind = UploadNoteKind::preflightUnresolved})),
        adds_.blockedCause());
}

// Keeps the text beside the kind of note it came from. `snapshot()` compares that text with
// `message_`, so a later message makes the pair stale without anyone having to clear it.
void PhotoUploadManager::noteMessage(const UploadNote& note) {
    message_ = dependencies_.words(note);
    noteMessage_ = std::pair{*message_, note.kind};
}

std::string PhotoUploadManager::startFailed(const std::exception_ptr& failure) {
    keepFailure(failure, dependencies_.words(UploadNote{.kind = UploadNoteKind::unableToConnect}));
    return *message_;
}

// Works like `noteMessage()`, but keeps the cause of the failure. `message_` has a value
// afterwards, which is what lets `startFailed()` dereference it.
void PhotoUploadManager::keepFailure(const std::exception_ptr& failure, const std::string& fallback) {
    message_ = uploadErrorMessage(failure, fallback);
    failureMessage_ = std::pair{*message_, messageCauseOf(failure)};
}

// The ledger writer calls this when its set of unrecorded photos changes. Only a completed batch
// has its message rebuilt from the counts; in any other phase that would overwrite what the
// message says about the run.
void PhotoUploadManager::unrecordedChanged() {
    if (run_.phase() == UploadPhase::completed) {
        describeFinishedBatch();
    }
    publishSnapshot();
    // A save of the queue that failed with the ledger's write gets its next chance.
    saves_.schedule();
}

std::string PhotoUploadManager::now() const {
    return ISO8601Timestamp::string(wallClock_());
}

// ---- The snapshot ----

const PhotoQueueView& PhotoUploadManager::view() const {
    // Asked per item rather than copied whole: only a delivered photo without an acknowledgement
    // can be one the service did not confirm, and a running batch has few or none.
    const auto* unconfirmed = currentAccountId_ ? dependencies_.unconfirmed.get() : nullptr;
    view_.refresh(tasks_, PhotoQueueView::Context{currentAccountId_, currentBatchId_, failureCauses_,
                                                  unconfirmed, ledgerWriter_.unrecordedPaths()});
    // The one cached view is returned by reference, so whatever a caller still holds from an
    // earlier call changes with the next one.
    return view_;
}

UploadQueueState PhotoUploadManager::snapshot() const {
    UploadQueueState state;
    const auto& view = this->view();
    // Has to come before the estimate below, which reads the total and transferred bytes back out
    // of the state.
    view.describe(state);
    // Files that stand still are sent at no rate, whatever the last seconds of samples say.
    state.sendingStalled = stalled_ && !transfers_.isEmpty();
    state.bytesPerSecond = state.sendingStalled ? 0 : rate_.bytesPerSecond();
    // Uses the rate as set just above, so during a stall the estimate is made with 0 and not with
    // the speed from before it.
    state.etaSeconds = estimateSecondsLeft(state.totalBytes, state.transferredBytes, state.bytesPerSecond);
    // With no task in the batch, the id, phase and activity keep their defaults, even if the run
    // still holds a phase from earlier.
    if (view.batchTasks() > 0) {
        state.currentBatchId = currentBatchId_;
        state.phase = run_.phase();
        state.active = run_.active();
    }
    state.paused = run_.paused();
    state.reviewing = adds_.reviewing();
    state.message = message_;
    if (message_) {
        // The cause counts only while the text it was kept with is the one on show. If a failure
        // set "X" and a finished batch then set "Y", the texts differ and the state carries an
        // empty cause.
        state.messageCause = failureMessage_ && failureMessage_->first == *message_ ? failureMessage_->second
                                                                                    : UploadMessageCause{};
        state.duplicateCheckUnavailable = noteMessage_ && noteMessage_->first == *message_ &&
                                          noteMessage_->second == UploadNoteKind::duplicateCheckUnavailable;
    }
    return state;
}

void PhotoUploadManager::publishSnapshot() {
    // Building a snapshot refreshes the view of the whole queue, so it is skipped while nobody
    // listens.
    if (listeners_.empty()) {
        return;
    }
    // Shared with the listeners, never changed: one that keeps it (the hub) takes no copy.
    const auto state = std::make_shared<const UploadQueueState>(snapshot());
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) {
        listener(state);
    }
}

void PhotoUploadManager::publishSnapshot(const UploadQueueState& state) {
    if (listeners_.empty()) {
        return;
    }
    // A listener may be removed while it is told; tell the ones registered now.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) {
        listener(state);
    }
}

// ---- Listeners and simple reads ----

Async<std::string> PhotoUploadManager::addListener(UploadQueueListener listener) {
    // The lambda holds a shared pointer to the manager, as the other public calls here do, so the
    // manager outlives the step even if its last outside owner lets go meanwhile.
    return isolated(
        [self = shared_from_this(), listener = std::move(listener)]() mutable -> Async<std::string> {
            const std::string id = Crypto::randomUUID();
            // A new listener is told the current state straight away and need not wait for the
            // next change. This happens before the id is returned, so the listener must cope with
            // a call its owner cannot yet match to an id.
            auto& stored = self->listeners_[id] = std::move(listener);
            stored(std::make_shared<const UploadQueueState>(self->snapshot()));
            co_return id;
        });
}

// Erasing an id that is not registered does nothing, so removing a listener twice has no further
// effect.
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
        const auto* found = PhotoItemCommands::find(self->tasks_, id, self->currentAccountId_);
        co_return found ? std::optional(found->path()) : std::nullopt;
    });
}

Async<std::map<std::string, std::string>> PhotoUploadManager::localPaths(std::vector<std::string> ids) {
    return isolated([self = shared_from_this(), ids]() -> Async<std::map<std::string, std::string>> {
        std::map<std::string, std::string> paths;
        if (!self->currentAccountId_) {
            co_return paths;
        }
        // Lets one walk over the queue answer for all ids, and merges repeated ones. Ids without a
        // task, or whose task belongs to another account, are left out of the result: asking for
        // a, a and x with only a in the queue gives one entry.
        const std::set<std::string> wanted(ids.begin(), ids.end());
        for (const auto& task : self->tasks_) {
            if (task.accountId() == *self->currentAccountId_ && wanted.contains(task.id())) {
                paths.emplace(task.id(), task.path());
            }
        }
        co_return paths;
    });
}

// Reads the limit the transfers hold at this moment, which starts as the option given at
// construction and follows `setConcurrency()`.
Async<int> PhotoUploadManager::storedSetting() {
    return isolated([self = shared_from_this()]() -> Async<int> { co_return self->transfers_.limit(); });
}

// ---- Concurrency ----

Async<int> PhotoUploadManager::setConcurrency(int wanted) {
    return isolated(&PhotoUploadManager::setConcurrencyOnStrand, wanted);
}

// Compares the limit that was really taken, not the wanted one, with the previous limit. A request
// that ends at the same limit therefore neither logs nor resizes anything. Lowering the limit
// cancels no transfer here.
int PhotoUploadManager::setConcurrencyOnStrand(int wanted) {
    const int previous = transfers_.limit();
    const int value = transfers_.setLimit(wanted);
    if (value == previous) {
        return value;
    }
    logger_->info("changed upload concurrency",
                  {{"event", "upload.concurrency.changed"},
                   {"upload", LogFields{{"previous", previous}, {"concurrency", value}}}});
    // The connection learns of the new limit before more transfers are started on it. Slots are
    // filled only in a running, connected and unpaused batch; in other cases the new limit just
    // waits in `transfers_`.
    connection_.resize();
    if (run_.phase() == UploadPhase::running && !run_.paused() && connection_.isConnected()) {
        fillSlots();
    }
    return value;
}

// ---- The account gate and lookups ----

Async<UploadAccount> PhotoUploadManager::requireAccountToManage() {
    auto account = co_await dependencies_.account();
    // An account with an empty id counts as not signed in. `signedInAccount()` therefore cannot
    // store an empty id, which would otherwise match tasks that carry no account.
    if (!account || account->id.empty()) {
        throw UploadFailure(dependencies_.words(UploadNote{.kind = UploadNoteKind::signInToManage}),
                            UploadFailureCause::other);
    }
    co_return *account;
}

// The queue can hold tasks of several batches and accounts, so both must match. While either id is
// unset, no task belongs to the batch.
bool PhotoUploadManager::inBatch(const StoredUploadTask& task) const {
    return currentBatchId_ && currentAccountId_ && task.batchIdView() == *currentBatchId_ &&
           task.accountIdView() == *currentAccountId_;
}

// Looks at the account it is given, not the current one, and passes over the ids set aside. With a
// and b unfinished, setting aside a still gives true because of b, and setting aside both gives
// false.
bool PhotoUploadManager::hasOpenTasks(const std::string& accountId,
                                      const std::set<std::string>& setAside) const {
    if (!currentBatchId_) {
        return false;
    }
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const StoredUploadTask& task) {
        return task.batchIdView() == *currentBatchId_ && task.accountIdView() == accountId &&
               unfinishedStatuses().contains(task.status()) && !setAside.contains(task.id());
    });
}

std::vector<std::reference_wrapper<const StoredUploadTask>> PhotoUploadManager::accountTasks() const {
    // Not copies: a large batch is walked several times in each review.
    std::vector<std::reference_wrapper<const StoredUploadTask>> out;
    // Despite the method's name, only tasks of the current batch are taken. The references point
    // into `tasks_`, so they must not be used after tasks were added or removed, nor kept across a
    // `co_await` during which that could happen.
    for (const auto& task : tasks_) {
        if (inBatch(task)) {
            out.push_back(task);
        }
    }
    return out;
}

// ---- Adding photos and reviewing the batch ----

Async<UploadQueueState> PhotoUploadManager::prepare(std::vector<std::string> paths,
                                                    std::vector<std::string> replacing,
                                                    std::optional<std::string> newBatchId) {
    // The ids to replace become a set, which drops repeats, while the paths keep their order and
    // any duplicates for the review to deal with.
    return isolated([self = shared_from_this(), paths = std::move(paths),
                     replacing = std::set<std::string>(replacing.begin(), replacing.end()),
                     newBatchId = std::move(newBatchId)]() mutable -> Async<UploadQueueState> {
        co_return co_await self->adds_.run(std::move(paths), std::move(replacing), std::move(newBatchId));
    });
}

// ---- The ledger and the service's confirmation ----

void PhotoUploadManager::pruneUnconfirmed(const std::string& accountId) {
    // Both must match: the queue was restored for this account, and it is still the current one.
    // `entriesRemoved()` passes the current account, so for that caller the restore decides.
    if (restoredFor_ == accountId && currentAccountId_ == accountId) {
        acks_.retainUnconfirmed(accountId);
    }
}

// ---- Start, pause, resume ----

Async<void> PhotoUploadManager::connectAhead() {
    return isolated(&PhotoUploadManager::connectAheadOnStrand);
}

Async<void> PhotoUploadManager::releaseAhead() {
    return isolated(&PhotoUploadManager::releaseAheadOnStrand);
}

// Only notes the wish. The connection is set up by `reviewedLocally()`, once the local review
// shows there is something to send. A closed manager notes no wish.
void PhotoUploadManager::connectAheadOnStrand() {
    aheadWanted_ = !closed_;
}

void PhotoUploadManager::reviewedLocally() {
    if (!aheadWanted_) {
        return;
    }
    // The wish is used up before the checks, so one that fails them is not carried over to a later
    // review.
    aheadWanted_ = false;
    // Only where the start would connect at once: a paused run takes no connection until a start
    // unpauses it, a blocked one is refused its start, and one under way is connected already.
    if (closed_ || !currentAccountId_ || run_.paused() || run_.active() || adds_.blocked()) {
        return;
    }
    // An add whose files the queue or this computer's ledger all knew sends nothing: that is known
    // before the service is asked, and no connection is set up for it.
    const auto batch = accountTasks();
    // An empty batch has no ready task either and also ends here.
    if (std::none_of(batch.begin(), batch.end(),
                     [](const StoredUploadTask& task) { return task.status() == ready; })) {
        return;
    }
    connection_.connectAhead();
}

Async<void> PhotoUploadManager::releaseAheadOnStrand() {
    // Taken back first, so that a review still under way does not connect after the caller has let
    // go.
    aheadWanted_ = false;
    // An active run may be using the connection that was set up ahead, so it is left alone and
    // goes when the batch ends.
    if (!connection_.heldAhead() || run_.active()) {
        co_return;
    }
    // No batch took it up: let go as a finished batch lets go of its connection, the lease with it.
    co_await connection_.leaveConnect();
    // Comes after the connect attempt has been left, so that the connection is not released while
    // that attempt is still being dealt with.
    co_await releaseResources();
}

Async<UploadQueueState> PhotoUploadManager::start() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return co_await self->run_.start(); });
}

Async<UploadQueueState> PhotoUploadManager::pause() {
    // Pausing is not awaited and runs through in one go, whereas starting and resuming can suspend
    // on the way.
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return self->run_.pause(); });
}

Async<UploadQueueState> PhotoUploadManager::resume() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return co_await self->run_.resume(); });
}

Async<void> PhotoUploadManager::interruptBatch(std::string message, UploadFailureCause cause) {
    // Set before anything here waits: `settle()` does not finish a paused batch, so one that is
    // settling meanwhile cannot mark this batch completed.
    run_.setPaused(true);
    bool any = false;
    for (auto& task : tasks_) {
        if (!inBatch(task)) {
            continue;
        }
        any = true;
        if (!PhotoItemCommands::isInterruptible(task.status())) {
            continue;
        }
        transfers_.cancel(task.id());
        PhotoItemCommands::interrupt(task, failureCauses_.record(task.id(), message, cause));
    }
    // Any task of the batch counts, also one that could not be interrupted. A batch holding only a
    // delivered photo ends as paused, and one without tasks as idle.
    run_.setPhase(any ? UploadPhase::paused : UploadPhase::idle);
    // The connection and lease go first, then the pending ledger changes are written, and only
    // then are the listeners told and a save scheduled.
    co_await releaseResources();
    if (auto write = ledgerWriter_.writeLedgerNow()) {
        co_await *write;
    }
    changed();
}

// Cancels no transfer itself; it brings what is pending to disk. The scheduled save is dropped
// because a save is made here directly, and it comes after the ledger write so that it holds the
// queue as it is once that write is over.
Async<void> PhotoUploadManager::stopTransfers() {
    saves_.cancelScheduled();
    if (auto write = ledgerWriter_.writeLedgerNow()) {
        co_await *write;
    }
    if (auto save = saves_.saveNow()) {
        co_await save;
    }
}

// ---- Sending ----

namespace {

// How often the files being sent are looked at, and how long they may stand still before the
// state says the queue waits for the server: within seconds, and long past the pauses of a
// healthy batch (a reconnect waits a second at most).
constexpr Clock::Duration stallLookInterval = std::chrono::seconds(1);
constexpr Clock::Duration stallAfter = std::chrono::seconds(5);

} // namespace

// Keeps at most one look pending. Each look arranges the next while something is being sent, so
// the chain ends by itself when the transfers do and has to be started again with the next one.
void PhotoUploadManager::watchForStall() {
    if (stallLook_ || closed_ || transfers_.isEmpty()) {
        return;
    }
    // The timer gets only a weak pointer, so a pending look does not keep the manager alive.
    stallLook_ = wakeAfter(base_, weak_from_this(), clock_, stallLookInterval, [](PhotoUploadManager& self) {
        // Cleared before looking, because `watchForStall()` refuses to arrange another look while
        // this is set.
        self.stallLook_.reset();
        self.lookForStall();
    });
}

// Compares what moved since the last look and marks the queue stalled after five seconds without a
// difference. The time counts from the look that noticed the movement: bytes last sent at 9.3 s
// are noticed at 10 s, so the stall shows at about 15 s. Listeners are told only when the flag
// changes.
void PhotoUploadManager::lookForStall() {
    // The -1 set here matches no byte count, so the first look at the next transfer sees movement
    // and restarts the time. Were the old values kept, a new transfer that had sent nothing yet
    // could be called stalled at once, measured from a moment long past.
    if (closed_ || transfers_.isEmpty()) {
        // Nothing is being sent: nothing waits, and the next transfer looks afresh.
        movement_ = {-1, 0};
        if (std::exchange(stalled_, false)) {
            publishSnapshot();
        }
        return;
    }
    const auto& transport = connection_.transport();
    // Either number changing counts as movement. The transport's own activity covers traffic that
    // leaves the byte total as it was, and stands at 0 while there is no transport.
    const std::pair<std::int64_t, std::uint64_t> movement{view().transferredBytes(),
                                                          transport ? transport->activity() : 0};
    const auto now = clock_.now();
    // Tests for a difference and not for growth, since the total can also fall, for instance when
    // tasks leave the batch.
    if (movement != movement_) {
        movement_ = movement;
        movedAt_ = now;
        if (std::exchange(stalled_, false)) {
            publishSnapshot();
        }
    } else if (!stalled_ && now - movedAt_ >= stallAfter) {
        stalled_ = true;
        publishSnapshot();
    }
    watchForStall();
}

// One task carries a chain of photos: when one ends, `transferEnded()` names the next to send in
// its place, or nothing, which ends the chain. With a first and b waiting, the loop sends a, then
// b, then stops.
Task<void> PhotoUploadManager::carryTransfers(std::string id) {
    return detached([self = shared_from_this(), id]() -> Async<void> {
        for (std::optional<std::string> current = id; current;) {
            co_await self->sending_.transfer(*current);
            current = self->sending_.transferEnded(*current);
        }
    });
}

std::function<void(std::function<void()>)> PhotoUploadManager::strandPoster() {
    // The transport tells of progress and of the hand-over on its own threads.
    return [weak = weak_from_this()](std::function<void()> step) {
        if (auto self = weak.lock()) {
            // The queued step takes the weak pointer, not the shared one just locked, and looks
            // again when it runs. The manager can go away between posting and running, and the
            // step is then dropped. While it runs, the inner pointer keeps the manager alive.
            self->detached([weak, step = std::move(step)]() -> Async<void> {
                if (auto self = weak.lock()) {
                    step();
                }
                co_return;
            });
        }
    };
}

void PhotoUploadManager::leaseLost() {
    // Read before the lease is forgotten below, since the message names the scope.
    const std::string scope = lease_.leaseScope().value_or("");
    const UploadStateError busy(
        dependencies_.words(UploadNote{.kind = UploadNoteKind::leaseHeld, .name = scope}), store_.path());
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
        // The transfer that is itself running this call is neither cancelled nor waited for.
        if (running.isCurrent()) {
            continue;
        }
        if (transfers_.isHandedOver(id)) {
            landing.push_back(running);
        } else {
            running.cancel();
        }
    }
    run_.setPhase(UploadPhase::pausing);
    // Forget the lease without touching its directory, which now belongs to the other holder.
    lease_.forget();
    // Waiting needs a task of its own, as this method cannot suspend. Results of the landing
    // transfers are dropped, so a failed one does not keep the others from being waited for or the
    // connection from being released. The lease must be forgotten by then, because
    // `releaseResources()` also releases the lease.
    detached([self = shared_from_this(), landing = std::move(landing)]() -> Async<void> {
        for (const auto& transfer : landing) {
            (void)co_await attempt(transfer);
        }
        co_await self->releaseResources();
    });
    changed();
}

// A transfer's start, landing and progress reach the listeners at most every 100 ms, as one
// state: every state holds the whole queue, and a batch of thousands of small photos told of
// each start and landing spent the strand (and the hub and the window after it) on making,
// merging and showing states nobody could see go by. Each state costs the hub and the window a
// look at every item, so a long queue is told less often: 50 µs of wait for every task, up to half
// a second (a quarter of a second at 5,000 photos). A batch that waits on a slow link then costs
// no more each second for being longer, up to 10,000 photos.
void PhotoUploadManager::publishSoon() {
    // A state already on its way will be made when the timer fires, so it includes this change as
    // well.
    if (progressEmitTask_) {
        return;
    }
    // 1,000 tasks give 50 ms, which is raised to 100; 4,000 give 200 ms; 20,000 give a full
    // second, which is cut to 500 ms. The lower bound stops mattering above 2,000 tasks.
    const auto interval =
        std::clamp<Clock::Duration>(std::chrono::microseconds(50 * std::int64_t(tasks_.size())),
                                    std::chrono::milliseconds(100), std::chrono::milliseconds(500));
    progressEmitTask_ = wakeAfter(base_, weak_from_this(), clock_, interval, [](PhotoUploadManager& self) {
        // Cleared before the listeners are told, so that a change they cause can arrange the next
        // state.
        self.progressEmitTask_.reset();
        self.publishSnapshot();
    });
}

// ---- Finishing a batch ----

void PhotoUploadManager::finishBatch() {
    // May be called at any time and returns without effect while a task of the batch is still
    // ready, queued or uploading. A batch with late confirmations passes through twice: the first
    // call starts `settle()`, which calls back once the answers are in, and the second marks it
    // completed.
    const auto batch = accountTasks();
    if (batch.empty()) {
        run_.setPhase(UploadPhase::idle);
        return;
    }
    for (const StoredUploadTask& task : batch) {
        const auto status = task.status();
        if (status == ready || status == queued || status == uploading) {
            return;
        }
    }
    // Keeps a second call from logging and releasing again, or from starting another `settle()`
    // beside the one under way.
    if (run_.phase() == UploadPhase::completed || settling_) {
        return;
    }
    // Counting now would report photos as unconfirmed or unrecorded whose answer is merely still
    // to come.
    if (confirmations_.isBusy() || ledgerWriter_.isBusy()) {
        settling_ = true;
        detached([self = shared_from_this()]() -> Async<void> { co_await self->settle(); });
        return;
    }
    run_.setPhase(UploadPhase::completed);
    run_.setPaused(false);
    const auto summary = PhotoBatchSummary::of(batch, acks_.unconfirmed(), ledgerWriter_.unrecordedPaths());
    describeFinishedBatch();
    logger_->info("finished an upload batch", {{"event", "upload.batch.done"},
                                               {"upload", LogFields{{"batchId", currentBatchId_},
                                                                    {"itemCount", batch.size()},
                                                                    {"succeeded", summary.succeeded},
                                                                    {"confirmed", summary.confirmed},
                                                                    {"unconfirmed", summary.unconfirmed},
                                                                    {"failed", summary.attention},
                                                                    {"skipped", summary.skipped}}}});
    // Releasing can suspend and this method cannot, so it goes on in its own task. The batch is
    // already shown as completed while the connection closes.
    detached([self = shared_from_this()]() -> Async<void> { co_await self->releaseResources(); });
    changed();
}

Async<void> PhotoUploadManager::settle() {
    if (auto confirmation = confirmations_.confirmNow()) {
        try {
            co_await *confirmation;
        } catch (...) {
            // The confirmation logs its own failure; settling goes on regardless, also after a
            // cancelled one.
        }
    }
    // Written after the confirmation, because the part that handles the service's answer also
    // works with the ledger writer, and changes it adds are then taken along.
    if (auto write = ledgerWriter_.writeLedgerNow()) {
        try {
            co_await *write;
        } catch (...) {
            // The ledger write logs and keeps its own failure; settling goes on regardless, also after
            // a cancelled one.
        }
    }
    // Must be cleared before `finishBatch()`, which would otherwise return at its own check and
    // leave the batch uncompleted. If the batch was paused during the waits, it is not finished
    // here.
    settling_ = false;
    if (!run_.paused()) {
        finishBatch();
    }
}

// Counts afresh on each call, because photos can be recorded after the batch has ended. When
// nothing is left to report, the note is empty and the message disappears.
void PhotoUploadManager::describeFinishedBatch() {
    const auto note =
        PhotoBatchSummary::of(accountTasks(), acks_.unconfirmed(), ledgerWriter_.unrecordedPaths()).note();
    message_ = note ? std::optional(dependencies_.words(*note)) : std::nullopt;
}

// ---- The upload lease and the connection's resources ----

Async<void> PhotoUploadManager::releaseResources() {
    // The lease is held until the connection is really gone. Released earlier, it would let
    // another process start sending for the same account while this one still had a connection
    // open.
    co_await connection_.release();
    lease_.release();
}

// ---- The user's commands on photos and groups ----

Async<UploadQueueState> PhotoUploadManager::cancel(std::string id) {
    return isolated(
        [self = shared_from_this(), id]() -> Async<UploadQueueState> { co_return self->items_.cancel(id); });
}

Async<UploadQueueState> PhotoUploadManager::retry(std::string id) {
    // Retrying is awaited and can suspend, as can `retryFailed()`, `removeMany()` and
    // `recheckBatch()`. Cancelling, removing one item and the two clearing commands run through
    // without a pause.
    return isolated([self = shared_from_this(), id]() -> Async<UploadQueueState> {
        co_return co_await self->items_.retry(id);
    });
}

Async<UploadQueueState> PhotoUploadManager::retryFailed() {
    return isolated([self = shared_from_this()]() -> Async<UploadQueueState> {
        co_return co_await self->items_.retryFailed();
    });
}

Async<UploadQueueState> PhotoUploadManager::remove(std::string id) {
    return isolated(
        [self = shared_from_this(), id]() -> Async<UploadQueueState> { co_return self->items_.remove(id); });
}

Async<UploadRemoveCounts> PhotoUploadManager::removeMany(std::vector<std::string> ids,
                                                         std::function<Async<void>()> beforeChunk) {
    // The ids and the callback move into the step, so the caller need not keep them. The callback
    // can itself suspend, so whatever it refers to has to live until the whole removal is over.
    return isolated([self = shared_from_this(), ids = std::move(ids),
                     beforeChunk = std::move(beforeChunk)]() mutable -> Async<UploadRemoveCounts> {
        co_return co_await self->items_.removeMany(std::move(ids), std::move(beforeChunk));
    });
}

Async<bool> PhotoUploadManager::refusesStart() {
    // Reads the same flag as `startRefusal()`, so a caller can learn beforehand that a start would
    // be refused, without having a failure built.
    return isolated([self = shared_from_this()]() -> Async<bool> { co_return self->adds_.blocked(); });
}

Async<UploadQueueState> PhotoUploadManager::recheckBatch() {
    return isolated([self = shared_from_this()]() -> Async<UploadQueueState> {
        co_return co_await self->items_.recheckBatch();
    });
}

Async<UploadQueueState> PhotoUploadManager::clearFailed() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return self->items_.clearFailed(); });
}

Async<UploadQueueState> PhotoUploadManager::clearFinished() {
    return isolated(
        [self = shared_from_this()]() -> Async<UploadQueueState> { co_return self->items_.clearFinished(); });
}

} // namespace korvane
