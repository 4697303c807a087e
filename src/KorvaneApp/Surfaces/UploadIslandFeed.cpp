/*
 * Keeps the latest queue state and review progress, and recompute turns them into one summary that
 * either replaces the current one or takes the island down. Presenting is scheduled on pushes_,
 * whose callback reads summary_ when it fires, not as it was when scheduled. trackedBatchID_ is
 * set while a batch is unfinished and decides whether its completion may be shown. The two timers
 * are optionals, and a filled one means that its wait is still running.
 */
#include "KorvaneApp/Surfaces/UploadIslandFeed.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Surfaces/SurfaceTimer.h"
#include "KorvaneUploadText/UploadText.h"

namespace korvane {

std::shared_ptr<UploadIslandFeed> UploadIslandFeed::make(Clock::Duration completionVisible,
                                                         Clock::Duration pushInterval,
                                                         Clock::Duration reviewInterval, Clock& clock) {
    return std::make_shared<UploadIslandFeed>(completionVisible, pushInterval, reviewInterval, clock);
}

UploadIslandFeed::UploadIslandFeed(Clock::Duration completionVisible, Clock::Duration pushInterval,
                                   Clock::Duration reviewInterval, Clock& clock)
    : clock_(clock)
    , locale_(UploadText::locale())
    , pushes_(pushInterval, clock)
    , completionVisible_(completionVisible)
    , reviewInterval_(reviewInterval) {}

void UploadIslandFeed::updateQueue(UploadQueueState state) {
    GuiThread::assertIsolated("UploadIslandFeed");
    queue_ = std::move(state);
    recompute();
}

void UploadIslandFeed::updateReview(std::optional<UploadReviewProgress> review) {
    GuiThread::assertIsolated("UploadIslandFeed");
    // Stored even while the timer runs, so that its callback works with the newest value. With an
    // interval of 1 s and a queue state present, updates at 0, 0.2 and 0.7 s recompute at 0 and at
    // 1 s, the second time with the value from 0.7 s.
    review_ = std::move(review);
    if (reviewTimer_) {
        return;
    }
    recompute();
    reviewTimer_ = surfaceTimer(lifetime_, clock_, reviewInterval_, [this] {
        reviewTimer_.reset();
        recompute();
    });
}

void UploadIslandFeed::republish() {
    if (!summary_) {
        return;
    }
    // Goes round push, which would drop a summary equal to the last one presented. Recording it
    // here lets a push that is still pending skip the repeat.
    lastPresented_ = summary_;
    present(*summary_);
}

void UploadIslandFeed::stop() {
    pushes_.cancel();
    if (reviewTimer_) {
        reviewTimer_->cancel();
    }
    reviewTimer_.reset();
    if (completionTimer_) {
        completionTimer_->cancel();
    }
    completionTimer_.reset();
    // Without a queue state recompute returns at once.
    queue_.reset();
}

void UploadIslandFeed::recompute() {
    if (!queue_) {
        return;
    }
    ++recomputations_;
    auto next = UploadIslandModel::summary(*queue_, review_, locale_);
    if (!next) {
        trackedBatchID_.reset();
        if (completionTimer_) {
            completionTimer_->cancel();
        }
        completionTimer_.reset();
        hide();
        return;
    }
    // An unfinished batch ends any countdown still running, so an older completion cannot hide it,
    // and becomes the batch whose completion will be shown.
    if (next->phase != UploadIslandModel::Phase::completed) {
        if (completionTimer_) {
            completionTimer_->cancel();
        }
        completionTimer_.reset();
        trackedBatchID_ = next->batchId;
        summary_ = std::move(next);
        schedulePush();
        return;
    }
    if (trackedBatchID_ && *trackedBatchID_ == next->batchId) {
        summary_ = std::move(next);
        schedulePush();
        // A second completed state of the same batch updates the island but never extends the
        // time it stays.
        if (!completionTimer_) {
            startCompletionTimer();
        }
        return;
    }
    // A batch that finished while nobody watched it (restored at launch, or started and ended
    // between two states) is not announced.
    hide();
}

void UploadIslandFeed::hide() {
    summary_.reset();
    pushes_.cancel();
    // Forgotten so that an equal summary arriving after the dismissal is presented again; push
    // would otherwise take it for a repeat.
    lastPresented_.reset();
    dismiss();
}

void UploadIslandFeed::startCompletionTimer() {
    completionTimer_ = surfaceTimer(lifetime_, clock_, completionVisible_, [this] {
        completionTimer_.reset();
        // Once untracked, a further completed state of this batch ends in hide instead of starting
        // another countdown.
        trackedBatchID_.reset();
        hide();
    });
}

void UploadIslandFeed::schedulePush() {
    pushes_.schedule([this] { push(); });
}

void UploadIslandFeed::push() {
    if (!summary_ || summary_ == lastPresented_) {
        return;
    }
    lastPresented_ = summary_;
    present(*summary_);
}

} // namespace korvane
