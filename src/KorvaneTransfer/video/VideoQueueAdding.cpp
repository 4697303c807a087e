/*
 * Takes newly chosen paths into the queue and passes fresh storage figures to the preflight
 * handler. An add first settles the account and the batch, then hands the paths to a
 * `VideoAddReview`, which works on the queue's own task list and listeners. `reviewing_` is
 * published before the review and cleared after it, whether it succeeds or fails.
 */
#include "Concurrency/Cleanup.h"
#include "Crypto/Crypto.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/video/VideoAddReview.h"
#include "KorvaneTransfer/video/VideoQueue.h"

namespace korvane {

Async<void> VideoQueue::enqueue(std::vector<std::string> paths,
                                std::function<Async<std::int64_t>()> additionalBytes) {
    const std::optional<VideoAccount> account = co_await signedInAccount();
    if (!account) {
        throw UploadFailure("Sign in to upload videos.");
    }
    tasks_.setAccount(account->id);
    if (paths.empty()) {
        co_return;
    }
    // Only a list with no open tasks begins a new batch and lifts a pause. Otherwise the files
    // join the current batch, and a paused queue stays paused.
    if (!tasks_.hasOpenTasks()) {
        tasks_.setBatch(Crypto::randomUUID());
        phase_ = UploadPhase::idle;
        paused_ = false;
        message_.reset();
        rate_.reset();
    }
    // Relies on a list with open tasks already having a batch id, since none is made for it above.
    const std::string batchId = *tasks_.batchId();
    reviewing_ = true;
    message_.reset();
    publishSnapshot();
    listeners_.reportReview(UploadReviewProgress{UploadReviewStage::scanning, 0, std::nullopt, std::nullopt});

    // However the review ends, it ends: a failure or a cancellation part-way must not leave the
    // queue looking as though it were still checking files.
    co_await withCleanup(
        [&]() -> Async<void> {
            VideoAddReview review({
                .tasks = tasks_,
                .listeners = listeners_,
                .dependencies = dependencies_,
                .publish = [this] { publishSnapshot(); },
                .now = [this] { return nowText(); },
                .preflightProgress =
                    [weak = weak_from_this()](std::size_t completed, std::size_t total) {
                        // Holding the queue weakly lets a late progress report be dropped instead
                        // of touching a destroyed queue.
                        if (auto self = weak.lock()) {
                            self->listeners_.reportReview(UploadReviewProgress{
                                UploadReviewStage::preflight, static_cast<int>(completed),
                                static_cast<int>(total), std::nullopt});
                        }
                    },
            });
            if (std::optional<std::string> note =
                    co_await review.run(std::move(paths), batchId, account->id, std::move(additionalBytes))) {
                message_ = std::move(note);
            }
            // Files added during a run must not knock its phase back to `review`.
            if (phase_ != UploadPhase::connecting && phase_ != UploadPhase::running &&
                phase_ != UploadPhase::pausing) {
                phase_ = UploadPhase::review;
            }
        },
        [this](const std::exception_ptr& failure) {
            // Success is left to the lines after `withCleanup`, so the end is reported once either
            // way.
            if (failure) {
                reviewing_ = false;
                listeners_.reportReview(std::nullopt);
                changed();
            }
        });
    reviewing_ = false;
    listeners_.reportReview(std::nullopt);
    changed();
}

Async<void> VideoQueue::refreshStorage() {
    if (!dependencies_.storage) {
        co_return;
    }
    const std::optional<UploadStorage> storage = co_await dependencies_.storage();
    // Without a figure the handler is not called.
    if (!storage) {
        co_return;
    }
    const UploadPreflightHandler preflight = listeners_.preflightHandler();
    if (preflight) {
        preflight(VideoPreflightResult{storage, false});
    }
}

} // namespace korvane
