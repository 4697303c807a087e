/*
 * Turns changes of three upload counters into callbacks. The constructor copies the present counts
 * into a shared Seen, and the observation runs check(), which compares each counter with its copy
 * and calls the matching callback when they differ. The observation holds Seen weakly, so it does
 * nothing once the watch is gone.
 */
#include "KorvaneApp/Runtime/UploadLandingWatch.h"

#include "Concurrency/GuiThread.h"

namespace korvane {

// The observation's closure is made from seen_, so seen_ has to stay declared before observing_.
UploadLandingWatch::UploadLandingWatch(std::weak_ptr<const UploadRevisions> transfers,
                                       std::function<void()> onPhotos, std::function<void()> onVideos,
                                       std::function<void()> onBatch)
    : seen_(remember(std::move(transfers), std::move(onPhotos), std::move(onVideos), std::move(onBatch)))
    , observing_([weak = std::weak_ptr<Seen>(seen_)] { check(weak); }) {}

std::shared_ptr<UploadLandingWatch::Seen>
UploadLandingWatch::remember(std::weak_ptr<const UploadRevisions> transfers, std::function<void()> onPhotos,
                             std::function<void()> onVideos, std::function<void()> onBatch) {
    auto seen =
        std::make_shared<Seen>(Seen{transfers, std::move(onPhotos), std::move(onVideos), std::move(onBatch)});
    // What has landed before the watch began is no news to its owner.
    if (auto model = transfers.lock()) {
        seen->photoRevision = model->photoRevision();
        seen->videoRevision = model->videoRevision();
        seen->batchRevision = model->batchRevision();
    }
    return seen;
}

void UploadLandingWatch::check(const std::weak_ptr<Seen>& weak) {
    GuiThread::assertIsolated("UploadLandingWatch");
    auto seen = weak.lock();
    if (!seen) {
        return;
    }
    auto transfers = seen->transfers.lock();
    if (!transfers) {
        return;
    }
    // All three are read before any callback runs, so every run that gets this far observes all
    // the counters.
    const std::uint64_t photos = transfers->photoRevision();
    const std::uint64_t videos = transfers->videoRevision();
    const std::uint64_t batches = transfers->batchRevision();
    if (photos != seen->photoRevision) {
        // Stored before the callback, so that a check started from inside it does not report the
        // same change again. A rise from 3 to 5 between two checks calls onPhotos once.
        seen->photoRevision = photos;
        if (seen->onPhotos) {
            seen->onPhotos();
        }
    }
    if (videos != seen->videoRevision) {
        seen->videoRevision = videos;
        if (seen->onVideos) {
            seen->onVideos();
        }
    }
    if (batches != seen->batchRevision) {
        seen->batchRevision = batches;
        if (seen->onBatch) {
            seen->onBatch();
        }
    }
}

} // namespace korvane
