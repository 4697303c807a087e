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
#include "KorvaneTransfer/photos/PhotoAcknowledgements.h"
#include "KorvaneTransfer/photos/PhotoAddSequence.h"
#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"
#include "KorvaneTransfer/photos/PhotoConfirmQueue.h"
#include "KorvaneTransfer/photos/PhotoConnection.h"
#include "KorvaneTransfer/photos/PhotoItemActions.h"
#include "KorvaneTransfer/photos/PhotoLedgerWriter.h"
#include "KorvaneTransfer/photos/PhotoQueueView.h"
#include "KorvaneTransfer/photos/PhotoRunControl.h"
#include "KorvaneTransfer/photos/PhotoSaveScheduler.h"
#include "KorvaneTransfer/photos/PhotoSending.h"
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
                                 public std::enable_shared_from_this<PhotoUploadManager>,
                                 private PhotoConnection::Owner,
                                 private PhotoRunControl::Owner,
                                 private PhotoAddSequence::Batch,
                                 private PhotoAddSequence::Owner,
                                 private PhotoAcknowledgements::Owner,
                                 private PhotoSending::Owner,
                                 private PhotoItemActions::Owner {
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
                                                    std::shared_ptr<KorvaneLogger> logger) {
        return make(std::move(store), std::move(dependencies), options, std::move(logger), Environment());
    }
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
    Async<UploadQueueState> prepare(std::vector<std::string> paths, std::vector<std::string> replacing) {
        return prepare(std::move(paths), std::move(replacing), std::nullopt);
    }
    // An add that replaces nothing.
    Async<UploadQueueState> prepare(std::vector<std::string> paths) {
        return prepare(std::move(paths), {}, std::nullopt);
    }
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
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids) {
        return removeMany(std::move(ids), {});
    }
    // The live concurrency.
    Async<int> storedSetting();

private:
    PhotoUploadManager(UploadStateStore store, PhotoUploadDependencies dependencies, Options options,
                       std::shared_ptr<KorvaneLogger> logger, Environment environment);

    // The snapshot and the listeners.
    UploadQueueState snapshot() const override;
    // The queue as a snapshot shows it, brought up to date.
    const PhotoQueueView& view() const override;
    void publishSnapshot() override;
    // Tells the listeners this snapshot, taken just now.
    void publishSnapshot(const UploadQueueState& state) override;
    // Tells the listeners the queue within 100 ms, once for every change until then.
    void publishSoon() override;
    // Tells the listeners and schedules a save.
    void changed() override;
    void scheduleSave() override { saves_.schedule(); }
    bool isClosed() const override { return closed_; }
    PhotoSaveScheduler::Hold holdSaves() override { return saves_.hold(); }
    std::string now() const override;

    // Restoring and following the account.
    Async<UploadQueueState> restoreOnStrand();
    Async<UploadQueueState> restoreAndResume();
    Async<void> handleAuthChangeOnStrand();
    Async<UploadQueueState> resumeRestoredOnStrand();
    Async<void> signOutOnStrand();
    Async<void> closeOnStrand();
    int setConcurrencyOnStrand(int wanted);

    // The account, the current batch and its message.
    Async<UploadAccount> requireAccountToManage() override;
    Async<UploadAccount> signedInAccount() override;
    bool inBatch(const StoredUploadTask& task) const override;
    std::optional<std::string> accountId() const override { return currentAccountId_; }
    std::optional<std::string> batchId() const override { return currentBatchId_; }
    void setBatchId(std::optional<std::string> id) override { currentBatchId_ = std::move(id); }
    bool hasBatch() const override { return currentBatchId_ && currentAccountId_; }
    void beginBatch(const std::optional<std::string>& id) override;
    bool hasOpenTasks(const std::string& accountId, const std::set<std::string>& setAside) const override;
    // The current batch's tasks of the current account, in queue order, where they lie in the
    // queue: valid until the queue next changes.
    std::vector<std::reference_wrapper<const StoredUploadTask>> accountTasks() const override;
    StoredUploadTask* task(const std::string& id) { return tasks_.find(id); }
    std::optional<std::string>& message() override { return message_; }
    void noteMessage(const UploadNote& note) override;
    // Keeps the words of a caught failure as the batch's message.
    void keepFailure(const std::exception_ptr& failure, const std::string& fallback) override;
    void clearMessage() override { message_.reset(); }

    // What the add tells.
    Async<std::optional<std::string>> openLedger(const std::string& accountId) override {
        return acks_.openLedger(accountId);
    }
    void replacedDropped() override { entriesRemoved(); }
    void entriesRemoved() override;
    void preflightAnswered(const VideoPreflightResult& result) override;
    // Begins the connection ahead of the start, when the hub asked for it and the add's review
    // leaves files to send.
    void reviewedLocally() override;

    // The ledger: the files whose delivery it could not record changed.
    void unrecordedChanged();
    void pruneUnconfirmed(const std::string& accountId);

    // The connection and the run.
    Async<void> admitConnect(std::string endpoint) override;
    void connectFailed() override { lease_.release(); }
    bool wantsConnection() const override { return !run_.paused(); }
    int channelsWanted() const override { return transfers_.limit(); }
    void hostTrusted() override { changed(); }
    bool sending() const override { return !transfers_.isEmpty(); }
    std::optional<UploadFailure> startRefusal() const override;
    Async<void> connect() override { return connection_.ensureConnected(); }
    std::string startFailed(const std::exception_ptr& failure) override;
    int concurrency() const override { return transfers_.limit(); }
    bool isRunning(const std::string& id) const override { return transfers_.isRunning(id); }

    // Running a batch.
    void connectAheadOnStrand();
    Async<void> releaseAheadOnStrand();
    Async<void> interruptBatch(std::string message, UploadFailureCause cause);
    Async<void> stopTransfers();
    void fillSlots() override {
        sending_.fillSlots();
        watchForStall();
    }
    Task<void> carryTransfers(std::string id) override;
    std::function<void(std::function<void()>)> strandPoster() override;
    void leaseLost() override;

    // While files are being sent, looks every second whether any of their bytes moved (their
    // progress, a landing, or the transport's own traffic, which a slow link keeps up between
    // progress reports); after a few seconds of none the state says the queue waits for the
    // server.
    void watchForStall();
    void lookForStall();

    // Finishing.
    void finishBatch() override;
    // The finished batch's message: what needs attention, was not confirmed or not recorded.
    void describeFinishedBatch();
    Async<void> settle();
    // Lets go of the connection, then of the lease.
    Async<void> releaseResources();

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
    std::optional<Task<void>> stallLook_;
    // What had moved at the last look (the batch's bytes done, the transport's traffic), since
    // when, and whether the files being sent have stood still too long since.
    std::pair<std::int64_t, std::uint64_t> movement_{-1, 0};
    Clock::Instant movedAt_{};
    bool stalled_ = false;
    PhotoTransferSlots transfers_;
    PhotoSaveScheduler saves_;
    PhotoLedgerWriter ledgerWriter_;
    PhotoConfirmQueue confirmations_;
    PhotoUploadLease lease_;
    PhotoCaptureTimes captureTimes_;
    PhotoAcknowledgements acks_;
    PhotoConnection connection_;
    PhotoRunControl run_;
    PhotoAddSequence adds_;
    PhotoSending sending_;
    PhotoItemActions items_;
    std::optional<std::string> currentAccountId_;
    std::optional<std::string> currentBatchId_;
    std::optional<std::string> message_;
    // The message worded from a caught failure, with what that failure told; it describes
    // `message_` only while that still is its text.
    std::optional<std::pair<std::string, UploadMessageCause>> failureMessage_;
    // The message worded from a note, with the note's kind; the same while that is its text.
    std::optional<std::pair<std::string, UploadNoteKind>> noteMessage_;
    UploadFailureCauses failureCauses_;
    std::optional<std::vector<std::string>> migratedFrom_;
    bool settling_ = false;
    // The hub asked for the connection ahead of the start that follows the add under review.
    bool aheadWanted_ = false;
    UploadPreflightHandler preflightListener_;
    std::optional<std::string> restoredFor_;
    bool closed_ = false;
};

} // namespace korvane
