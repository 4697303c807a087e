#include "KorvaneTransfer/video/VideoUploadSlot.h"

#include "Concurrency/Attempt.h"

namespace korvane {

Task<std::int64_t> VideoUploadSlot::start(std::string id, Transfer transfer, EventHandler onEvent,
                                          VideoTransferHooks session) {
    // The transfer reports from its own threads; one reader on the strand hands the events over
    // in the order they were put.
    Channel<Event> events;
    Task<void> reader = work_.spawn(strand_, [events, onEvent = std::move(onEvent)]() -> Async<void> {
        while (std::optional<Event> event = co_await events.next()) {
            onEvent(*event);
        }
    });
    auto finalizing = std::make_shared<Locked<bool>>(false);
    VideoTransferHooks hooks{
        .onStage =
            [events, finalizing](UploadItemStage stage) {
                // Set before the event is put, so that a pause-now in between already sees it.
                if (stage == UploadItemStage::finalizing) {
                    finalizing->withLock([](bool& flag) { flag = true; });
                }
                events.send(stage);
            },
        .onProgress = [events](double fraction) { events.send(fraction); },
        .assertSession = std::move(session.assertSession),
        .pinnedAccount = std::move(session.pinnedAccount),
    };
    Task<std::int64_t> work = work_.spawn(
        base_, [transfer = std::move(transfer), hooks = std::move(hooks)]() -> Async<std::int64_t> {
            co_return co_await transfer(hooks);
        });
    active_ = ActiveUpload{std::move(id), work, events, reader, std::move(finalizing)};
    return work;
}

Async<void> VideoUploadSlot::drain() {
    if (!active_) {
        co_return;
    }
    active_->events.finish();
    const Task<void> reader = active_->reader;
    // Cancelled only by the take-down, whose task rows need no more progress.
    const Result<void> handedOver = co_await attempt(reader);
    (void)handedOver;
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
