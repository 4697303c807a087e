#include "KorvaneTransfer/video/VideoUploadSlot.h"

namespace korvane {

Task<std::int64_t> VideoUploadSlot::start(std::string id, std::shared_ptr<Locked<bool>> finalizing,
                                          Work work) {
    Task<std::int64_t> task = work_.spawn(
        executor_, [work = std::move(work)]() -> Async<std::int64_t> { co_return co_await work(); });
    active_ = ActiveUpload{std::move(id), task, std::move(finalizing)};
    return task;
}

void VideoUploadSlot::finish() {
    active_.reset();
    abortReason_.reset();
}

bool VideoUploadSlot::isFinalizing() const {
    return active_ && active_->finalizing->withLock([](bool& finalizing) { return finalizing; });
}

bool VideoUploadSlot::abort(AbortReason reason) {
    if (!active_) {
        return false;
    }
    abortReason_ = reason;
    active_->work.cancel();
    return true;
}

Async<void> VideoUploadSlot::shutdown() {
    co_await work_.shutdown();
}

} // namespace korvane
