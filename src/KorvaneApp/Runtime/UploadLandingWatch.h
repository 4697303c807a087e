#pragma once

#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Runtime/UploadRevisions.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace korvane {

// Lets a model refresh what it shows when uploads land: runs onPhotos when the photo revision
// of the upload model changes, onVideos when the video revision does and onBatch when a batch
// has finished, once per change, on the GUI thread. Keeps the upload model weakly and ends with
// its owner.
class UploadLandingWatch {
public:
    UploadLandingWatch(std::weak_ptr<const UploadRevisions> transfers, std::function<void()> onPhotos,
                       std::function<void()> onVideos, std::function<void()> onBatch = nullptr);

    // The revisions last seen.
    std::uint64_t photoRevision() const { return seen_->photoRevision; }
    std::uint64_t videoRevision() const { return seen_->videoRevision; }
    std::uint64_t batchRevision() const { return seen_->batchRevision; }

private:
    struct Seen {
        std::weak_ptr<const UploadRevisions> transfers;
        std::function<void()> onPhotos;
        std::function<void()> onVideos;
        std::function<void()> onBatch;
        std::uint64_t photoRevision = 0;
        std::uint64_t videoRevision = 0;
        std::uint64_t batchRevision = 0;
    };

    static std::shared_ptr<Seen> remember(std::weak_ptr<const UploadRevisions> transfers,
                                          std::function<void()> onPhotos, std::function<void()> onVideos,
                                          std::function<void()> onBatch);
    static void check(const std::weak_ptr<Seen>& weak);

    std::shared_ptr<Seen> seen_;
    Observing observing_;
};

} // namespace korvane
