#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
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
    // What the add needs of its owner.
    struct Owner {
        PhotoTaskQueue& tasks;
        PhotoRunControl& run;
        PhotoLedgerWriter& ledgerWriter;
        PhotoCaptureTimes& captureTimes;
        const PhotoUploadDependencies& dependencies;
        std::shared_ptr<ReviewProgressReporter> reporter;
        std::shared_ptr<KorvaneLogger> logger;
        int scanConcurrency = 16;
        // The signed-in account, which becomes the current one; fails when none may manage.
        std::function<Async<UploadAccount>()> account;
        std::function<bool(const std::string& accountId, const std::set<std::string>& setAside)> hasOpenTasks;
        // Starts a new batch: its id (the one given, unless the queue has known a batch of it),
        // with the last batch's words and figures forgotten.
        std::function<void(const std::optional<std::string>& id)> beginBatch;
        std::function<std::optional<std::string>()> batchId;
        // Whether a batch and an account are current.
        std::function<bool()> hasBatch;
        std::function<bool(const std::string& id)> isRunning;
        std::function<bool(const StoredUploadTask&)> inBatch;
        std::function<std::vector<std::reference_wrapper<const StoredUploadTask>>()> batch;
        // The ledger's scope for the account, opened; none without a ledger.
        std::function<Async<std::optional<std::string>>(const std::string& accountId)> openLedger;
        std::function<std::optional<std::string>&()> message;
        // Keeps the words of a failure as the batch's message.
        std::function<void(const std::exception_ptr&, const std::string& fallback)> keepFailure;
        // Tells the listeners the state as it is now, or this state, taken just now.
        std::function<void()> publish;
        std::function<void(const UploadQueueState&)> publishState;
        std::function<UploadQueueState()> snapshot;
        std::function<void()> scheduleSave;
        // Holds the debounced saves back while it is kept.
        std::function<PhotoSaveScheduler::Hold()> holdSaves;
        // Entries were dropped for the files queued again.
        std::function<void()> replacedDropped;
        std::function<void(const VideoPreflightResult&)> preflightAnswered;
        // The queue, the ledger and the files have been looked at, and the service is asked next.
        std::function<void()> reviewedLocally;
        std::function<std::string()> now;
    };

    explicit PhotoAddSequence(Owner owner)
        : owner_(std::move(owner)) {}

    // Adds `paths` to the current batch, in place of the entries `replacing` names, and reviews
    // the batch; answers the state after the review. A batch the add begins takes `newBatchId`
    // when given.
    Async<UploadQueueState> run(std::vector<std::string> paths, std::set<std::string> replacing,
                                std::optional<std::string> newBatchId = std::nullopt);

    bool reviewing() const { return reviewing_; }
    // Whether the review blocks the batch from starting.
    bool blocked() const { return blocked_; }

private:
    struct PreflightOutcome {
        std::optional<std::string> note;
        std::vector<StoredUploadTask> held;
    };
    Async<PreflightOutcome> applyPreflight(UploadAccount account, PhotoPreflight::Question question,
                                           std::set<std::string> setAside);
    void dropReplaced(const std::set<std::string>& setAside, const std::vector<std::string>& addedIds);
    StoredUploadTask* task(const std::string& id) { return owner_.tasks.find(id); }

    Owner owner_;
    bool reviewing_ = false;
    bool blocked_ = false;
};

} // namespace korvane
