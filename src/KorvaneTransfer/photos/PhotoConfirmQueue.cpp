#include "KorvaneTransfer/photos/PhotoConfirmQueue.h"

#include "Concurrency/Task.h"

#include <algorithm>

namespace korvane {

PhotoConfirmQueue::PhotoConfirmQueue(Executor& strand, Confirm confirm, std::size_t group)
    : strand_(strand)
    , confirm_(std::move(confirm))
    , group_(std::max<std::size_t>(group, 1)) {}

PhotoConfirmQueue::~PhotoConfirmQueue() = default;

void PhotoConfirmQueue::attach(std::weak_ptr<Actor> owner) {
    owner_ = std::move(owner);
}

void PhotoConfirmQueue::add(StoredUploadTask task) {
    // Read in place: every landing looks through the group waiting.
    const std::string_view id = task.idView();
    std::erase_if(awaitingConfirm_, [&](const StoredUploadTask& waiting) { return waiting.idView() == id; });
    awaitingConfirm_.push_back(std::move(task));
    if (awaitingConfirm_.size() >= group_) {
        confirmNow();
    }
}

std::optional<Task<void>> PhotoConfirmQueue::confirmNow() {
    auto taken = std::move(awaitingConfirm_);
    awaitingConfirm_.clear();
    if (!taken.empty() && confirm_) {
        ++confirmsInFlight_;
        auto previous = confirming_;
        confirming_ = work_.spawn(
            strand_,
            [this, owner = owner_.lock(), previous, taken = std::move(taken)]() mutable -> Async<void> {
                if (previous) {
                    try {
                        co_await *previous;
                    } catch (...) {
                        // That confirmation logged its own failure, or was cancelled; this one only waits for
                        // its turn.
                    }
                }
                try {
                    co_await confirm_(std::move(taken));
                } catch (...) {
                    // The confirmation logs its own failure; the count must go down regardless, and
                    // a cancelled confirmation stops once it has.
                    if (isCancelled()) {
                        --confirmsInFlight_;
                        throw;
                    }
                }
                --confirmsInFlight_;
            });
    }
    return confirming_;
}

Async<void> PhotoConfirmQueue::shutdown() {
    co_await work_.shutdown();
}

} // namespace korvane
