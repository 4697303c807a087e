#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Async.h"
#include "Concurrency/Task.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/video/StoredVideoTask.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"
#include "KorvaneTransfer/video/VideoQueueListeners.h"
#include "KorvaneTransfer/video/VideoQueueSaver.h"
#include "KorvaneTransfer/video/VideoQueueStore.h"
#include "KorvaneTransfer/video/VideoRunLoop.h"
#include "KorvaneTransfer/video/VideoSendingRate.h"
#include "KorvaneTransfer/video/VideoTaskList.h"
#include "KorvaneTransfer/video/VideoUploadSlot.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct VideoQueueOptions {
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // Runs the queue's strand, the transfers and the saves; a TestLoop in tests.
    Executor* base = nullptr; // the shared thread pool when not set
    // Stamps tasks and rate samples.
    WallClock now = [] { return std::chrono::system_clock::now(); };
};

// The video half of the uploads: every video task of every account on this computer, checked
// when added and uploaded one at a time through the application's `transfer`. A video cut off by
// a pause-now, a sign-out or a quit is never started again by itself: it waits, interrupted, for
// the user to resume or retry it. The hub drives it through `TransferVideoHalf`; the application
// calls `shutdown` at quit.
class VideoQueue final : public TransferVideoHalf,
                         public Actor,
                         public std::enable_shared_from_this<VideoQueue> {
public:
    using WallClock = VideoQueueOptions::WallClock;
    using Options = VideoQueueOptions;

    static std::shared_ptr<VideoQueue> make(std::shared_ptr<VideoQueueStore> store,
                                            VideoQueueDependencies dependencies, const KorvaneLogger& logger,
                                            Options options = {});

    // TransferVideoHalf
    Async<std::string> subscribe(UploadQueueListener listener) override;
    Async<void> unsubscribe(std::string id) override;
    Async<void> onReviewProgress(UploadReviewProgressHandler handler) override;
    Async<void> onPreflight(UploadPreflightHandler handler) override;
    Async<UploadQueueState> state() override;
    Async<std::optional<std::string>> localPath(std::string id) override;
    Async<std::map<std::string, std::string>> localPaths(std::vector<std::string> ids) override;
    Async<void> prepare(std::vector<std::string> paths,
                        std::function<Async<std::int64_t>()> reservedBytes) override;
    Async<void> start() override;
    Async<void> pause() override;
    Async<void> resume() override;
    Async<void> cancel(std::string id) override;
    Async<void> retry(std::string id, bool hold) override;
    Async<void> retryFailed() override;
    Async<void> remove(std::string id) override;
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids) override;
    Async<bool> abortActive(UploadNote note, UploadFailureCause cause) override;
    Async<void> checkStorage() override;
    Async<UploadQueueState> restore() override;
    Async<int> restoredInterrupted() override;
    Async<void> handleAccountChange() override;
    Async<void> signOut() override;
    Async<void> clearFailed() override;
    Async<void> clearFinished() override;

    // At quit: interrupts everything, waits for the run to end and puts the queue on disk.
    Async<void> shutdown();
    Async<std::optional<VideoAccount>> pinnedAccount();
    // Every task of every account, in order.
    Async<std::vector<StoredVideoTask>> tasks();

private:
    VideoQueue(std::shared_ptr<VideoQueueStore> store, VideoQueueDependencies dependencies,
               const KorvaneLogger& logger, Executor& base, WallClock now);

    // Adding and checking.
    Async<void> prepareOnStrand(std::vector<std::string> paths,
                                std::function<Async<std::int64_t>()> additionalBytes);
    Async<void> checkStorageOnStrand();

    // Running and commands.
    Async<void> startOnStrand();
    void pauseOnStrand();
    bool abortActiveOnStrand(const UploadNote& note, UploadFailureCause cause);
    void cancelOnStrand(const std::string& id);
    Async<void> retryOnStrand(const std::string& id, bool keepPaused);
    Async<void> retryFailedOnStrand();
    Async<void> startUnlessPaused();
    UploadRemoveCounts removeManyOnStrand(const std::vector<std::string>& ids);
    void removeWhere(const std::function<bool(const StoredVideoTask&)>& shouldGo);
    void restoreBatch();
    void ensurePump();
    void pumpFinished();
    Async<void> runOne(std::string id);
    void applyHookEvent(const std::string& id, const VideoUploadSlot::Event& event);
    Async<void> assertSession();

    // Lifecycle.
    Async<UploadQueueState> restoreOnStrand();
    Async<void> handleAccountChangeOnStrand();
    void interruptAll(const std::string& message, UploadFailureCause cause);
    void settlePhase();

    // State and publishing.
    static bool isOneOf(UploadItemStatus status, std::initializer_list<UploadItemStatus> statuses);
    UploadQueueState snapshot() const;
    bool hasWork() const;
    void recordRateSample();
    double bytesPerSecond() const;
    void schedulePersist();
    void publishSnapshot();
    void changed(); // schedulePersist, then publishSnapshot
    std::string nowText() const;
    // The words of `kind`, as the queue was handed them.
    std::string worded(UploadNoteKind kind) const;
    Async<std::optional<VideoAccount>> signedInAccount();

    const std::shared_ptr<VideoQueueStore> store_;
    const VideoQueueDependencies dependencies_;
    const std::shared_ptr<KorvaneLogger> logger_;
    const WallClock now_;

    // On the strand only.
    VideoTaskList tasks_;
    UploadPhase phase_ = UploadPhase::idle;
    bool paused_ = false;
    bool reviewing_ = false;
    std::optional<std::string> message_;
    UploadFailureCauses failureCauses_;
    std::optional<VideoAccount> pin_;
    VideoUploadSlot slot_;
    VideoQueueSaver saver_;
    VideoSendingRate rate_;
    VideoRunLoop run_;
    bool disposed_ = false;
    int interruptedAtRestore_ = 0;
    VideoQueueListeners listeners_;
};

} // namespace korvane
