#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Channel.h"
#include "Concurrency/Task.h"
#include "KorvaneTransfer/hub/EmissionThrottle.h"
#include "KorvaneTransfer/hub/HalfSubscriptions.h"
#include "KorvaneTransfer/hub/HubAfterChange.h"
#include "KorvaneTransfer/hub/HubAnnouncements.h"
#include "KorvaneTransfer/hub/HubBatches.h"
#include "KorvaneTransfer/hub/HubBlocks.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/HubHalfStarts.h"
#include "KorvaneTransfer/hub/HubIntakeReview.h"
#include "KorvaneTransfer/hub/HubItemActions.h"
#include "KorvaneTransfer/hub/HubItemFiles.h"
#include "KorvaneTransfer/hub/HubReconnection.h"
#include "KorvaneTransfer/hub/HubRemoval.h"
#include "KorvaneTransfer/hub/HubStartGuard.h"
#include "KorvaneTransfer/hub/HubStartRule.h"
#include "KorvaneTransfer/hub/HubStartSequence.h"
#include "KorvaneTransfer/hub/HubStreams.h"
#include "KorvaneTransfer/hub/OperationChain.h"
#include "KorvaneTransfer/hub/SettledRelease.h"
#include "KorvaneTransfer/hub/StorageRecheck.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/hub/TransferHubOptions.h"
#include "KorvaneTransfer/merge/MergedTransfers.h"
#include "KorvaneTransfer/model/UploadBlock.h"
#include "KorvaneTransfer/model/UploadInterruption.h"
#include "KorvaneTransfer/model/UploadStop.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class ConnectionWatch;
class UploadLabelsStore;

// The one object through which the application drives uploads: it splits added files between
// the photo and the video half, runs long operations (adds and their review, starts, rechecks,
// discards, uploads again) one after another in call order, starts, pauses and stops the halves,
// puts failed files back when the network went, resumes when it returns, and publishes one merged
// state at most once per emission interval.
//
// The halves never call the hub: their listeners only touch the mirror or the change flag and
// start a task that reaches the hub through its weak link. Made shared with `make`.
class UploadHub final : public Actor,
                        public std::enable_shared_from_this<UploadHub>,
                        private HubAfterChange::Owner,
                        private HubItemActions::Owner,
                        private HubStartSequence::Owner,
                        private HubReconnection::Owner,
                        private HubRemoval::Owner,
                        private HubHalfStarts::Owner,
                        private HubStartGuard::Owner,
                        private HubIntakeReview::Owner {
public:
    static std::shared_ptr<UploadHub> make(std::shared_ptr<TransferPhotoHalf> photos,
                                           std::shared_ptr<TransferVideoHalf> videos,
                                           TransferHubOptions options = {},
                                           Executor& base = ThreadPool::shared());
    ~UploadHub();

    const std::shared_ptr<TransferPhotoHalf>& photos() const { return photos_; }
    const std::shared_ptr<TransferVideoHalf>& videos() const { return videos_; }

    // Lifecycle and account.
    Async<void> listen();
    // A new stream that begins with the current state; an earlier stream finishes.
    Async<Channel<TransferEvent>> events();
    Async<Channel<TransferNotification>> notifications();
    Async<void> dispose();
    Async<void> stop();
    Async<void> restore();
    Async<void> handleAuthChange();
    // The account's storage figures were read again after a check answered with its own: the
    // account's are the newer, and the state shows them until a check answers again.
    Async<void> preferAccountStorage();
    Async<void> resumeRestored();
    Async<void> signOut();
    Async<void> clearFailed();
    Async<void> clearFinished();
    Async<UploadQueueState> state();
    Async<std::optional<UploadReviewProgress>> reviewProgress();

    // Starting, pausing, stops.
    Async<void> start();
    Async<void> startUploads();
    Async<void> pause();
    Async<void> resume();
    Async<void> pauseNow();
    Async<void> checkAgain();

    // Adding files.
    Async<void> enqueue(std::vector<std::string> paths, EnqueueOptions options = {});
    Async<std::optional<std::string>> localPath(std::string id);
    Async<void> reveal(std::string id);

    // Item commands.
    Async<void> cancel(std::string id);
    Async<void> retry(std::string id);
    Async<void> retryFailed();
    Async<void> remove(std::string id);
    Async<void> discardReady(std::optional<UploadMediaKind> kind);
    Async<void> requeue(std::vector<std::string> ids);

    // History and settings.
    Async<std::vector<UploadItem>> earlierItems(std::string groupId);
    Async<UploadRemoveResult> removeHistoryGroup(std::string groupId);
    Async<UploadRemoveResult> clearHistory();
    Async<UploadPreferences> setPreferences(UploadPreferencesInput input);

private:
    UploadHub(std::shared_ptr<TransferPhotoHalf> photos, std::shared_ptr<TransferVideoHalf> videos,
              TransferHubOptions options, Executor& base);

    using ItemLists = HubItemLists;

    // Lifecycle and chain.
    Async<void> activate();
    Async<void> attach();
    HubAfterChange::Context afterChangeContext();
    // The hub, held by work its parts start; none once it is going.
    std::shared_ptr<void> holder() override;
    bool isDisposed() const override { return disposed_; }
    void reportError(std::exception_ptr failure, const std::string& what) override;

    // Mirror and emission.
    MergedTransfers mergeHalves(const HubMirror::Value& mirror) const;
    UploadQueueState mergedState() override;
    std::optional<UploadReviewProgress> currentReviewProgress();
    std::optional<Channel<TransferEvent>> eventStream() override { return streams_.events(); }
    std::optional<UploadStorage> currentStorage();
    bool offersAutoStart() override;
    void refreshBlock() override;
    // Keeps the storage block `merged` projects, answering whether it changed.
    bool keepProjectedBlock(const UploadQueueState& merged) override;
    void phaseChanged(const UploadQueueState& state) override;
    void scheduleStatusTask();
    void recheckStorage() override { scheduleStatusTask(); }
    void notify(UploadNotificationEvent event, std::optional<UploadQueueState> state = {}) override;
    void markChanged();
    void yieldEvent();
    void reviewProgressed() override { yieldEvent(); }
    void scheduleEmit();
    // An emission now, whatever the interval since the last one.
    void emitNow();
    void reviewsSettled() override { emitNow(); }
    void emitTimerFired();
    void emitState();
    void emitFinal(const UploadQueueState& state, const HubAnnouncements::Due& due);

    // Starting, pausing, stops.
    HubStartSequence::Context startSequenceContext();
    bool inSession(const UploadQueueState& state) const override { return batches_.holds(state); }
    void prepareConnection(bool automatic) override;
    void stopPolling() override;
    Async<void> halfFailed(std::exception_ptr failure) override;
    Async<void> reviewReadyAgain() override;
    bool blocked() override { return mergedState().blocked.has_value(); }
    Async<void> recheck();

    // Connectivity.
    HubReconnection::Context reconnectionContext();
    HubReconnection::Session reconnectionSession() override;
    std::vector<std::string> takeFailedIds() override;
    Async<void> resumeAfterReconnect() override;
    bool blockedWithReady() override { return starts_.refusingBlock().has_value(); }
    Async<void> restPaused() override;
    HubReconnection::Session reconnectionHalves() const override;

    // Adding files.
    HubIntakeReview::Context intakeReviewContext();
    bool startsAfterReview(HubIntakeReview::Flags flags) override;
    Async<void> reviewed(HubIntakeReview::Flags flags) override;

    // Item commands.
    HubItemActions::Context itemActionsContext();
    void showItemInFolder(const std::string& path) override { options_.showItemInFolder(path); }
    // Asks for an emission of the merged state.
    void changed() override { scheduleEmit(); }
    Async<int> forget(std::vector<EarlierUpload> earlier);
    // Drops the marks of entries no longer in either half and joins the halves' batches.
    void forgetGoneMarks() override;
    void pruneHistory();

    // Batches, labels, earlier uploads.
    void trackStates(const UploadQueueState& photo, const UploadQueueState& video) override;
    void beginSession(const std::string& label, UploadSource source) override;
    // Lets the end of the session's batch be announced again.
    void armSession() override;
    void resetTracking();
    void dropBatchLabels() override;
    void clearConditions();
    ItemLists items() override;
    std::vector<HubHalf> halves() override;
    std::vector<UploadItem> hiddenItems() const override;
    std::vector<EarlierUpload> earlierUploadGroups();

    const std::shared_ptr<TransferPhotoHalf> photos_;
    const std::shared_ptr<TransferVideoHalf> videos_;
    TransferHubOptions options_;
    HubItemFiles files_;
    Clock& clock_;
    const std::shared_ptr<HubMirror> mirror_ = std::make_shared<HubMirror>();
    const std::shared_ptr<HubFlag> changes_ = std::make_shared<HubFlag>();
    const std::shared_ptr<HubLink<UploadHub>> link_ = std::make_shared<HubLink<UploadHub>>();
    EmissionThrottle emission_;
    SettledRelease settled_;
    OperationChain chain_;
    HalfSubscriptions listeners_;
    std::shared_ptr<ConnectionWatch> connection_;
    HubBatches batches_;
    HubConditions conditions_;
    HubAnnouncements announcements_;
    std::optional<UploadInterruption> interruption_;
    HubRemoval removal_;
    StorageRecheck storageRecheck_;
    HubReconnection reconnection_;
    HubHalfStarts halfStarts_;
    HubStartGuard startGuard_;
    HubStartSequence starts_;
    HubIntakeReview intakeReview_;
    HubItemActions actions_;
    HubAfterChange afterChange_;
    std::optional<std::string> accountId_;
    bool disposed_ = false;
    Task<void> listening_;
    HubStreams streams_;
    // The items of the last merge, which the next one reuses where the halves' items did not
    // change; its own lock, since a merge is a read of the hub.
    mutable std::mutex mergedLock_;
    mutable MergedTransfers::Items merged_;
};

} // namespace korvane
