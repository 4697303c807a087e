#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneHome/upload/UploadStateStore.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/photos/PhotoAddSequence.h"
#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"
#include "KorvaneTransfer/photos/PhotoConfirmQueue.h"
#include "KorvaneTransfer/photos/PhotoConnection.h"
#include "KorvaneTransfer/photos/PhotoLedgerWriter.h"
#include "KorvaneTransfer/photos/PhotoQueueView.h"
#include "KorvaneTransfer/photos/PhotoRunControl.h"
#include "KorvaneTransfer/photos/PhotoSaveScheduler.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"
#include "KorvaneTransfer/photos/PhotoTransferSlots.h"
#include "KorvaneTransfer/photos/PhotoUploadLease.h"
#include "KorvaneTransfer/progress/TransferRateTracker.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane {

class ReviewProgressReporter;

// The photo half of the upload engine. It owns the photo queue of every account on this computer,
// kept in upload-state.json next to the command-line tool's tasks; reviews added files against the
// queue, the ledger and the service; sends the current batch over one SFTP connection under the
// account's upload lease; records each transfer in the ledger and has the service confirm it.
// An actor: every operation hops onto its strand, and state is re-checked after every wait.
class PhotoUploadManager final : public Actor,
                                 public TransferPhotoHalf,
                                 public std::enable_shared_from_this<PhotoUploadManager> {
public:
    struct Options {
        int concurrency = 1;
        int writeWindow = 4;
        std::optional<int> identityConcurrency;
        int scanConcurrency = 16;

        // Raises concurrency, writeWindow and scanConcurrency to at least 1.
        static Options make(int concurrency, int writeWindow, std::optional<int> identityConcurrency,
                            int scanConcurrency);
    };

    // Where the manager takes its time from: `clock` drives its timers (saves, progress, ledger
    // writes), `wallClock` the timestamps on tasks and the age of the history.
    struct Environment {
        Clock* clock = nullptr; // the continuous clock unless given
        std::function<std::chrono::system_clock::time_point()> wallClock;
        Executor* executor = nullptr; // the strand's base; the shared thread pool unless given
    };

    static std::shared_ptr<PhotoUploadManager> make(UploadStateStore store,
                                                    PhotoUploadDependencies dependencies, Options options,
                                                    std::shared_ptr<KorvaneLogger> logger,
                                                    Environment environment);
    static std::shared_ptr<PhotoUploadManager> make(UploadStateStore store,
                                                    PhotoUploadDependencies dependencies, Options options,
                                                    std::shared_ptr<KorvaneLogger> logger);
    ~PhotoUploadManager() override;

    // TransferPhotoHalf.
    Async<std::string> addListener(UploadQueueListener listener) override;
    Async<void> removeListener(std::string id) override;
    Async<void> onReviewProgress(UploadReviewProgressHandler handler) override;
    Async<void> onPreflight(UploadPreflightHandler handler) override;
    Async<UploadQueueState> state() override;
    Async<std::optional<std::string>> localPath(std::string id) override;
    Async<std::map<std::string, std::string>> localPaths(std::vector<std::string> ids) override;
    Async<UploadQueueState> prepare(std::vector<std::string> paths, std::vector<std::string> replacing,
                                    std::optional<std::string> newBatchId) override;
    // An add whose new batch, if it begins one, takes an id of its own.
    Async<UploadQueueState> prepare(std::vector<std::string> paths, std::vector<std::string> replacing);
    // An add that replaces nothing.
    Async<UploadQueueState> prepare(std::vector<std::string> paths);
    Async<void> connectAhead() override;
    Async<void> releaseAhead() override;
    Async<UploadQueueState> start() override;
    Async<UploadQueueState> pause() override;
    Async<UploadQueueState> resume() override;
    Async<UploadQueueState> cancel(std::string id) override;
    Async<UploadQueueState> retry(std::string id) override;
    Async<UploadQueueState> retryFailed() override;
    Async<UploadQueueState> remove(std::string id) override;
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids,
                                         std::function<Async<void>()> beforeChunk) override;
    Async<bool> refusesStart() override;
    Async<UploadQueueState> recheckBatch() override;
    Async<int> setConcurrency(int wanted) override;
    bool canSetConcurrencyLive() const override { return true; }
    Async<void> handleAuthChange() override;
    Async<UploadQueueState> resumeRestored() override;
    Async<void> signOut() override;
    Async<UploadQueueState> clearFailed() override;
    Async<UploadQueueState> clearFinished() override;

    // Loads the queue of the signed-in account from the state file.
    Async<UploadQueueState> restore();
    // At quit: makes the queue durable and stops everything. The text is not used.
    Async<void> close(std::string message);
    // The removal of a group without a step before each chunk.
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids);
    // The live concurrency.
    Async<int> storedSetting();

private:
    struct TransferOutcome;
    struct LedgerScope;

    PhotoUploadManager(UploadStateStore store, PhotoUploadDependencies dependencies, Options options,
                       std::shared_ptr<KorvaneLogger> logger, Environment environment);

    // Lifecycle.
    UploadQueueState snapshot() const;
    // The queue as a snapshot shows it, brought up to date.
    const PhotoQueueView& view() const;
    void publishSnapshot();
    // Tells the listeners this snapshot, taken just now.
    void publishSnapshot(const UploadQueueState& state);
    // Tells the listeners the queue within 100 ms, once for every change until then.
    void publishSoon();
    Async<UploadQueueState> restoreBody();
    Async<int> reconcileWithLedger(std::string accountId);
    Async<UploadQueueState> restoreAndResume();
    Async<void> followAccount();
    Async<UploadQueueState> resumeRestoredBody();
    Async<void> signOutPause();
    Async<void> closeBody();
    int changeConcurrency(int wanted);
    std::string now() const;

    // Review.
    PhotoAddSequence::Owner addOwner();
    // Keeps the words of a caught failure as the batch's message.
    void keepFailure(const std::exception_ptr& failure, const std::string& fallback);

    // Ledger and confirmation.
    std::optional<std::string> ledgerBinding(const std::string& accountId);
    Async<std::optional<std::string>> openLedger(const std::string& accountId);
    static PhotoLedgerWriter::Apply ledgerApply(const PhotoUploadDependencies& dependencies);
    PhotoConfirmQueue::Confirm confirmStep(const PhotoUploadDependencies& dependencies);
    PhotoConnection::Steps connectionSteps();
    PhotoRunControl::Owner runOwner();
    // The files whose delivery the ledger could not record changed.
    void unrecordedChanged();
    void recordTransferAck(const std::string& id);
    Async<void> confirmUploaded(std::vector<StoredUploadTask> tasks);
    void pruneUnconfirmed(const std::string& accountId);

    // Running a batch.
    void beginConnectAhead();
    // Begins the connection ahead of the start, when the hub asked for it and the add's review
    // leaves files to send.
    void connectAheadOfStart();
    Async<void> letGoOfAhead();
    Async<void> interruptBatch(std::string message);
    Async<void> stopTransfers();
    void fillSlots();
    // Starts queued tasks of the batch while slots are free, by the view as it is; `carrier`, the
    // task of a transfer that just ended, carries the first of them rather than a new task.
    // Answers the one it carries.
    std::optional<std::string> startTransfers(const PhotoQueueView& view, const Task<void>* carrier);
    // After a transfer: the next task to start, or the batch's end. Answers the photo the ended
    // transfer's task goes on with.
    std::optional<std::string> transferEnded(const std::string& id);
    Async<void> transfer(std::string id);
    // A transfer's photo is on its way whole; its slot may carry the next one.
    void handedOver(const std::string& id, int attempt);
    void progressTick(const std::string& id, int attempt, std::int64_t sent, std::int64_t size);
    void leaseLost();

    // Finishing and the account gate.
    void finishBatch();
    // The finished batch's message: what needs attention, was not confirmed or not recorded.
    void describeFinishedBatch();
    Async<void> settle();
    Async<void> requireAccountToStart(std::string endpoint);
    // Lets go of the connection, then of the lease.
    Async<void> releaseResources();
    Async<UploadAccount> requireAccountToManage();
    bool hasOpenTasks(const std::string& accountId, const std::set<std::string>& setAside = {}) const;
    // The current batch's tasks of the current account, in queue order, where they lie in the
    // queue: valid until the queue next changes.
    std::vector<std::reference_wrapper<const StoredUploadTask>> accountTasks() const;
    StoredUploadTask* task(const std::string& id);
    bool isBatchTask(const StoredUploadTask& task) const;

    // Item commands.
    UploadQueueState resetItem(const std::string& id);
    Async<UploadQueueState> uploadAgain(std::string id);
    Async<UploadQueueState> retryBody();
    UploadQueueState removeItem(const std::string& id);
    Async<UploadRemoveCounts> cancelItems(std::vector<std::string> ids,
                                          std::function<Async<void>()> beforeChunk);
    Async<UploadQueueState> recheck();
    UploadQueueState clearList();
    UploadQueueState clearFinishedBody();
    UploadQueueState tidyUp();

    // Persistence.
    Async<PhotoSaveScheduler::Outcome> saveQueue();
    void pruneHistory();

    const UploadStateStore store_;
    const PhotoUploadDependencies dependencies_;
    const Options options_;
    const std::shared_ptr<KorvaneLogger> logger_;
    // Under the strand; the manager's delayed wake-ups sleep here, since the strand dies with it.
    Executor& base_;
    Clock& clock_;
    const std::function<std::chrono::system_clock::time_point()> wallClock_;

    PhotoTaskQueue tasks_;
    // Kept from one snapshot to the next; brought up to date by view().
    mutable PhotoQueueView view_;
    std::map<std::string, UploadQueueListener> listeners_;
    std::shared_ptr<ReviewProgressReporter> reviewReporter_;
    TransferRateTracker rate_;
    std::optional<Task<void>> progressEmitTask_;
    PhotoTransferSlots transfers_;
    PhotoSaveScheduler saves_;
    PhotoLedgerWriter ledgerWriter_;
    PhotoConfirmQueue confirmations_;
    PhotoUploadLease lease_;
    PhotoCaptureTimes captureTimes_;
    PhotoConnection connection_;
    PhotoRunControl run_;
    PhotoAddSequence adds_;
    std::optional<std::string> currentAccountId_;
    std::optional<std::string> currentBatchId_;
    std::optional<std::string> message_;
    // The message worded from a caught failure, with what that failure told; it describes
    // `message_` only while that still is its text.
    std::optional<std::pair<std::string, UploadMessageCause>> failureMessage_;
    UploadFailureCauses failureCauses_;
    std::optional<std::vector<std::string>> migratedFrom_;
    bool ledgerScopeWarned_ = false;
    bool settling_ = false;
    // The hub asked for the connection ahead of the start that follows the add under review.
    bool aheadWanted_ = false;
    std::set<std::string> unconfirmedIds_;
    UploadPreflightHandler preflightListener_;
    std::optional<std::string> restoredFor_;
    bool closed_ = false;
};

} // namespace korvane
