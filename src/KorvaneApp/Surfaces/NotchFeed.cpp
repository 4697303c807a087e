/*
 * Reduces queue states and review progress to one summary and decides when it is presented or
 * dismissed. Each recomputation either schedules a push through the coalescer or hides, and push
 * drops a summary equal to the last one presented. A finished batch is shown only if it was seen
 * unfinished before, and only until the completion timer runs out.
 */
#include "KorvaneApp/Surfaces/NotchFeed.h"

#include "Concurrency/MainActor.h"
#include "KorvaneApp/Surfaces/SurfaceTimer.h"
#include "KorvaneUploadText/UploadText.h"

namespace korvane {

std::shared_ptr<NotchFeed> NotchFeed::make(Clock::Duration completionVisible, Clock::Duration pushInterval,
                                           Clock::Duration reviewInterval, Clock& clock) {
    return std::make_shared<NotchFeed>(completionVisible, pushInterval, reviewInterval, clock);
}

NotchFeed::NotchFeed(Clock::Duration completionVisible, Clock::Duration pushInterval,
                     Clock::Duration reviewInterval, Clock& clock)
    : clock_(clock)
    , locale_(UploadText::locale())
    , pushes_(pushInterval, clock)
    , completionVisible_(completionVisible)
    , reviewInterval_(reviewInterval) {}

NotchFeed::~NotchFeed() {
    if (reviewTimer_)
        reviewTimer_->cancel();
    if (completionTimer_)
        completionTimer_->cancel();
}

void NotchFeed::updateQueue(UploadQueueState state) {
    MainActor::assertIsolated("NotchFeed");
    queue_ = std::move(state);
    recompute();
}

void NotchFeed::updateReview(std::optional<UploadReviewProgress> review) {
    MainActor::assertIsolated("NotchFeed");
    review_ = std::move(review);
    // The first review in an interval is computed at once; later ones are only stored, and the
    // timer's recompute picks up the newest of them.
    if (reviewTimer_)
        return;
    recompute();
    reviewTimer_ = surfaceTimer(clock_, reviewInterval_, weak_from_this(), [](NotchFeed& self) {
        self.reviewTimer_.reset();
        self.recompute();
    });
}

// Goes past both the coalescer and the equality check, for an owner whose placement changed while
// the summary did not.
void NotchFeed::republish() {
    if (!summary_)
        return;
    lastPresented_ = summary_;
    present(*summary_);
}

void NotchFeed::stop() {
    pushes_.cancel();
    if (reviewTimer_)
        reviewTimer_->cancel();
    reviewTimer_.reset();
    if (completionTimer_)
        completionTimer_->cancel();
    completionTimer_.reset();
    // Without a queue recompute returns early, so a review arriving after the stop presents
    // nothing.
    queue_.reset();
}

void NotchFeed::recompute() {
    if (!queue_)
        return;
    ++recomputations_;
    auto next = NotchUploadModel::summary(*queue_, review_, locale_);
    if (!next) {
        trackedBatchID_.reset();
        if (completionTimer_)
            completionTimer_->cancel();
        completionTimer_.reset();
        hide();
        return;
    }
    if (next->phase != NotchUploadModel::Phase::completed) {
        // Unfinished work ends a running completion countdown, so a new batch is not hidden by the
        // timer of the one before it.
        if (completionTimer_)
            completionTimer_->cancel();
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
        if (!completionTimer_)
            startCompletionTimer();
        return;
    }
    // A batch that finished while nobody watched it (restored at launch, or started and ended
    // between two states) is not announced.
    hide();
}

void NotchFeed::hide() {
    summary_.reset();
    // A push still held back is dropped, and the last presented summary is forgotten so that an
    // equal one can be shown again later.
    pushes_.cancel();
    lastPresented_.reset();
    dismiss();
}

void NotchFeed::startCompletionTimer() {
    completionTimer_ = surfaceTimer(clock_, completionVisible_, weak_from_this(), [](NotchFeed& self) {
        self.completionTimer_.reset();
        // Forgetting the batch keeps another completed state of it from bringing the island back
        // after its time is up.
        self.trackedBatchID_.reset();
        self.hide();
    });
}

void NotchFeed::schedulePush() {
    pushes_.schedule([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->push();
    });
}

void NotchFeed::push() {
    if (!summary_ || summary_ == lastPresented_)
        return;
    lastPresented_ = summary_;
    present(*summary_);
}

} // namespace korvane
