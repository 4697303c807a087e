/*
 * Thins out progress reports with one pending slot and one timer, both guarded by the lock. A
 * report either goes straight to the listener or replaces the pending one, which the timer later
 * delivers through flush. The listener is copied under the lock and called after it is released.
 */
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"

namespace korvane {

std::shared_ptr<ReviewProgressReporter> ReviewProgressReporter::make(std::optional<UploadMediaKind> media,
                                                                     Clock::Duration interval, Clock& clock,
                                                                     Executor& executor) {
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<ReviewProgressReporter>(
        new ReviewProgressReporter(media, interval, clock, executor));
}

ReviewProgressReporter::ReviewProgressReporter(std::optional<UploadMediaKind> media, Clock::Duration interval,
                                               Clock& clock, Executor& executor)
    : media_(media)
    , interval_(interval)
    , clock_(clock)
    , executor_(executor) {}

ReviewProgressReporter::~ReviewProgressReporter() {
    timer_.cancel();
}

void ReviewProgressReporter::setListener(Listener listener) {
    // Declared outside the block so that the old listener is destroyed after unlocking; if its
    // captured objects called back into the reporter while the lock was held, the thread would
    // block on itself.
    Listener previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(listener_, std::move(listener));
    }
}

void ReviewProgressReporter::report(std::optional<UploadReviewProgress> progress) {
    if (media_ && progress) {
        progress->media = media_;
    }
    Listener listener;
    {
        std::lock_guard guard(lock_);
        // Nothing is recorded while there is no listener, so a report made then does not count as
        // the first of its stage.
        if (!listener_) {
            return;
        }
        // With an interval of 100 ms, reports of one stage at 0, 10 and 30 ms give two calls: the
        // first at once, and the third at about 110 ms, having replaced the second. The timer runs
        // from the first report held back and is not restarted by later ones.
        if (progress && lastStage_ == progress->stage && hasReported_) {
            pending_ = progress;
            if (!timer_ || timer_.isFinished()) {
                timer_ = spawn(
                    executor_,
                    [weak = weak_from_this(), &clock = clock_, interval = interval_]() -> Async<void> {
                        if (co_await clock.sleepReporting(interval) == SleepEnd::cancelled || isCancelled()) {
                            co_return;
                        }
                        if (auto self = weak.lock()) {
                            self->flush();
                        }
                    });
            }
            return;
        }
        timer_.cancel();
        timer_ = {};
        pending_.reset();
        // An end of the review clears both fields, so the next report goes out at once even if its
        // stage is the same as before.
        lastStage_ = progress ? std::optional(progress->stage) : std::nullopt;
        hasReported_ = progress.has_value();
        listener = listener_;
    }
    listener(progress);
}

void ReviewProgressReporter::flush() {
    std::optional<std::optional<UploadReviewProgress>> taken;
    Listener listener;
    {
        std::lock_guard guard(lock_);
        // A timer cancelled by a new stage may already be past its sleep; the report held back
        // since then belongs to the timer that replaced it.
        if (!timer_.isCurrent()) {
            return;
        }
        // Emptying the timer lets the next report of this stage start a new one.
        timer_ = {};
        taken = std::exchange(pending_, std::nullopt);
        if (!taken) {
            return;
        }
        listener = listener_;
    }
    // The listener may have been removed during the wait; calling an empty std::function would
    // throw.
    if (listener) {
        listener(*taken);
    }
}

} // namespace korvane
