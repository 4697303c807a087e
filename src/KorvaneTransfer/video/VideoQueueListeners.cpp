#include "KorvaneTransfer/video/VideoQueueListeners.h"

#include "Crypto/Crypto.h"

namespace korvane {

std::string VideoQueueListeners::subscribe(UploadQueueListener listener) {
    std::string id = Crypto::randomUUID();
    listeners_[id] = std::move(listener);
    return id;
}

void VideoQueueListeners::unsubscribe(const std::string& id) {
    listeners_.erase(id);
}

void VideoQueueListeners::publish(const std::function<UploadQueueState()>& state) const {
    if (listeners_.empty()) {
        return;
    }
    const UploadQueueState told = state();
    // Copied first: a listener may subscribe or unsubscribe while it is told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener(told);
    }
}

void VideoQueueListeners::setReviewHandler(UploadReviewProgressHandler handler) {
    // The old handler is let go of outside the lock.
    review_.withLock([&](UploadReviewProgressHandler& current) { std::swap(current, handler); });
}

void VideoQueueListeners::setPreflightHandler(UploadPreflightHandler handler) {
    preflight_.withLock([&](UploadPreflightHandler& current) { std::swap(current, handler); });
}

void VideoQueueListeners::reportReview(std::optional<UploadReviewProgress> progress) const {
    if (progress) {
        progress->media = UploadMediaKind::video;
    }
    // Copied under the lock and called outside it, so that the handler may be replaced meanwhile.
    const UploadReviewProgressHandler handler =
        review_.withLock([](const UploadReviewProgressHandler& current) { return current; });
    if (handler) {
        handler(progress);
    }
}

UploadPreflightHandler VideoQueueListeners::preflightHandler() const {
    return preflight_.withLock([](const UploadPreflightHandler& current) { return current; });
}

void VideoQueueListeners::clear() {
    listeners_.clear();
    setReviewHandler({});
    setPreflightHandler({});
}

} // namespace korvane
