/*
 * Connects the photo and video halves to the shared mirror and wakes the owner when something
 * arrives. attach installs the callbacks, which write to the mirror first and wake afterwards, so
 * the woken side finds the new value. detach takes them off again in the same order.
 */
#include "KorvaneTransfer/hub/HalfSubscriptions.h"

namespace korvane {

HalfSubscriptions::HalfSubscriptions(std::shared_ptr<TransferPhotoHalf> photos,
                                     std::shared_ptr<TransferVideoHalf> videos,
                                     std::shared_ptr<HubMirror> mirror, std::shared_ptr<HubFlag> changes)
    : photos_(std::move(photos))
    , videos_(std::move(videos))
    , mirror_(std::move(mirror))
    , changes_(std::move(changes)) {}

Async<void> HalfSubscriptions::attach(Wakes wakes) {
    // The callbacks capture these shared pointers rather than this object, so they keep the mirror
    // and flag alive themselves.
    auto mirror = mirror_;
    auto changes = changes_;
    auto onState = [mirror, changes, wake = wakes.changed](bool photo) {
        return UploadQueueListener::shared(
            [mirror, changes, wake, photo](std::shared_ptr<const UploadQueueState> state) {
                mirror->setState(photo, std::move(state));
                // The state is already in the mirror here, so skipping the wake when raise returns
                // true loses no data.
                if (changes->raise()) {
                    return;
                }
                wake();
            });
    };
    auto onReview = [mirror, wake = wakes.review](bool photo) {
        return [mirror, wake, photo](const std::optional<UploadReviewProgress>& progress) {
            mirror->change(
                [&](HubMirror::Value& value) { (photo ? value.photoReview : value.videoReview) = progress; });
            wake();
        };
    };
    auto onPreflight = [mirror, wake = wakes.preflight](const VideoPreflightResult& result) {
        mirror->change([&](HubMirror::Value& value) {
            // A result without storage leaves the last known value and the answer count alone.
            if (result.storage) {
                value.storage = result.storage;
                value.storageAnswers += 1;
            }
            if (result.duplicateCheckUnavailable) {
                // Only ever raised here, so a later result from either half does not clear it.
                value.duplicateCheckUnavailable = true;
            }
        });
        wake();
    };
    auto photoId = co_await photos_->addListener(onState(true));
    auto videoId = co_await videos_->subscribe(onState(false));
    // Set once both halves have answered; before that, detach does nothing.
    ids_ = std::pair{photoId, videoId};
    co_await photos_->onReviewProgress(onReview(true));
    co_await videos_->onReviewProgress(onReview(false));
    co_await photos_->onPreflight(onPreflight);
    co_await videos_->onPreflight(onPreflight);
}

Async<void> HalfSubscriptions::detach() {
    // Emptying the ids before the first await makes a second detach do nothing, even while the
    // first is still running.
    if (auto ids = std::exchange(ids_, std::nullopt)) {
        co_await photos_->removeListener(ids->first);
        co_await videos_->unsubscribe(ids->second);
        co_await photos_->onReviewProgress({});
        co_await videos_->onReviewProgress({});
        co_await photos_->onPreflight({});
        co_await videos_->onPreflight({});
    }
}

} // namespace korvane
