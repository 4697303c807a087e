#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/photos/PhotoCaptureTimes.h"
#include "KorvaneTransfer/photos/PhotoLedgerWriter.h"
#include "KorvaneTransfer/photos/PhotoPreflight.h"
#include "KorvaneTransfer/photos/PhotoRunControl.h"
#include "KorvaneTransfer/photos/PhotoSaveScheduler.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class ReviewProgressReporter;

// One add of photos to the current batch, and whether the review of the batch is under way or
// blocks it. The add starts a new batch unless the account has files open; the entries it
// replaces wait aside until the review has said whether their files go again. Its paths are
// scanned, the files queued twice are skipped, the ledger is asked which the service holds
// already and the capture times of the rest are read; then the service's preflight answers which
// it holds and whether the storage suffices, and a shortage blocks the batch. A failed preflight
// blocks the batch with its words, and the files stay queued behind it.
//
// Part of its owner, an actor: touched only on the owner's strand, and its state re-checked after
// every wait.
class PhotoAddSequence {
public:
    // The parts of its owner the add works on.
    struct Parts {
        PhotoTaskQueue& tasks;
        PhotoRunControl& run;
        PhotoLedgerWriter& ledgerWriter;
        PhotoCaptureTimes& captureTimes;
        const PhotoUploadDependencies& dependencies;
        std::shared_ptr<ReviewProgressReporter> reporter;
        std::shared_ptr<KorvaneLogger> logger;
        int scanConcurrency = 16;
    };

    // What the add asks of its owner about the account and the current batch.
    class Batch {
    public:
        // The signed-in account, which becomes the current one; fails when none may manage.
        virtual Async<UploadAccount> signedInAccount() = 0;
        virtual bool hasOpenTasks(const std::string& accountId,
                                  const std::set<std::string>& setAside) const = 0;
        // Starts a new batch: its id (the one given, unless the queue has known a batch of it),
        // with the last batch's words and figures forgotten.
        virtual void beginBatch(const std::optional<std::string>& id) = 0;
        virtual std::optional<std::string> batchId() const = 0;
        // Whether a batch and an account are current.
        virtual bool hasBatch() const = 0;
        virtual bool isRunning(const std::string& id) const = 0;
        virtual bool inBatch(const StoredUploadTask& task) const = 0;
        virtual std::vector<std::reference_wrapper<const StoredUploadTask>> accountTasks() const = 0;
        // The ledger's scope for the account, opened; none without a ledger.
        virtual Async<std::optional<std::string>> openLedger(const std::string& accountId) = 0;
        virtual std::string now() const = 0;

    protected:
        ~Batch() = default;
    };

    // What the add tells its owner, and the batch's message it words.
    class Owner {
    public:
        virtual std::optional<std::string>& message() = 0;
        // Words `note` as the batch's message; the state tells its kind while that is the message.
        virtual void noteMessage(const UploadNote& note) = 0;
        // Keeps the words of a failure as the batch's message.
        virtual void keepFailure(const std::exception_ptr& failure, const std::string& fallback) = 0;
        // Tells the listeners the state as it is now, or this state, taken just now.
        virtual void publishSnapshot() = 0;
        virtual void publishSnapshot(const UploadQueueState& state) = 0;
        virtual UploadQueueState snapshot() const = 0;
        virtual void scheduleSave() = 0;
        // Holds the debounced saves back while it is kept.
        virtual PhotoSaveScheduler::Hold holdSaves() = 0;
        // Entries were dropped for the files queued again.
        virtual void replacedDropped() = 0;
        virtual void preflightAnswered(const VideoPreflightResult& result) = 0;
        // The queue, the ledger and the files have been looked at, and the service is asked next.
        virtual void reviewedLocally() = 0;

    protected:
        ~Owner() = default;
    };

    PhotoAddSequence(Parts parts, Batch& batch, Owner& owner)
        : parts_(std::move(parts))
        , batch_(batch)
        , owner_(owner) {}

    // Adds `paths` to the current batch, in place of the entries `replacing` names, and reviews
    // the batch; answers the state after the review. A batch the add begins takes `newBatchId`
    // when given.
    Async<UploadQueueState> run(std::vector<std::string> paths, std::set<std::string> replacing,
                                std::optional<std::string> newBatchId = std::nullopt);

    bool reviewing() const { return reviewing_; }
    // Whether the review blocks the batch from starting.
    bool blocked() const { return blocked_; }
    // What blocks it: the storage the batch needs, or the failure of its check.
    UploadFailureCause blockedCause() const { return blockedCause_; }

private:
    struct PreflightOutcome {
        std::optional<std::string> note;
        std::vector<StoredUploadTask> held;
    };
    // The add's phases: the batch it joins or begins, and the entries it sets aside (answered);
    // the scan of its paths; its tasks queued while the capture times of those the ledger did not
    // date are read (answers their ids); the service's preflight; the reviewed state.
    std::set<std::string> beginReview(const std::string& accountId, const std::set<std::string>& replacing,
                                      const std::optional<std::string>& newBatchId);
    Async<std::vector<StoredUploadTask>> scanPaths(std::vector<std::string> paths,
                                                   const std::string& accountId,
                                                   const std::set<std::string>& setAside);
    Async<std::vector<std::string>> queueDated(std::vector<StoredUploadTask> added,
                                               const std::set<std::string, std::less<>>& ledgerCaptured);
    Async<void> askService(const UploadAccount& account, const std::set<std::string>& setAside,
                           const std::vector<std::string>& addedIds, const std::optional<std::string>& scope);
    Async<UploadQueueState> finishReview(const std::set<std::string>& setAside,
                                         const std::vector<std::string>& addedIds, std::size_t inputCount,
                                         int alreadyUploaded);
    Async<PreflightOutcome> applyPreflight(UploadAccount account, PhotoPreflight::Question question,
                                           std::set<std::string> setAside);
    void dropReplaced(const std::set<std::string>& setAside, const std::vector<std::string>& addedIds);
    StoredUploadTask* task(const std::string& id) { return parts_.tasks.find(id); }
    std::function<bool(const std::string& id)> isRunning() const;
    std::function<std::string()> now() const;

    Parts parts_;
    Batch& batch_;
    Owner& owner_;
    bool reviewing_ = false;
    bool blocked_ = false;
    UploadFailureCause blockedCause_ = UploadFailureCause::other;
};

} // namespace korvane
