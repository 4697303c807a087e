#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/Coalescer.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneUploadText/UploadIslandModel.h"
#include "Text/Locale.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// Decides what the upload island shows and when: turns each queue state and review progress
// into a summary, remembers the batch the user saw running, keeps a finished batch on screen for
// a while, and hands the result to its owner through `present` and `dismiss`. Knows nothing of
// windows. GUI thread only; its timers end with it.
class UploadIslandFeed {
public:
    using Summary = UploadIslandModel::Summary;

    static std::shared_ptr<UploadIslandFeed> make(Clock::Duration completionVisible,
                                                  Clock::Duration pushInterval,
                                                  Clock::Duration reviewInterval, Clock& clock);
    UploadIslandFeed(Clock::Duration completionVisible, Clock::Duration pushInterval,
                     Clock::Duration reviewInterval, Clock& clock);
    UploadIslandFeed(const UploadIslandFeed&) = delete;
    UploadIslandFeed& operator=(const UploadIslandFeed&) = delete;

    // Set by the owner right after creation; they should hold the owner weakly.
    std::function<void(const Summary&)> present = [](const Summary&) {};
    std::function<void()> dismiss = [] {};

    void updateQueue(UploadQueueState state);
    // Recomputes at most once per review interval, plus once when the interval ends.
    void updateReview(std::optional<UploadReviewProgress> review);
    // Hands the current summary over again at once (the displays changed).
    void republish();
    // Ends every pending push and timer; a stopped feed is discarded, never restarted.
    void stop();

    const std::optional<Summary>& summary() const { return summary_; }
    const std::optional<std::string>& trackedBatchID() const { return trackedBatchID_; }
    // How many times a summary was built since creation (what the review throttle bounds).
    int recomputations() const { return recomputations_; }

private:
    void recompute();
    void schedulePush();
    void push();
    void hide();
    void startCompletionTimer();

    Clock& clock_;
    Text::Locale locale_;
    std::optional<Summary> summary_;
    std::optional<std::string> trackedBatchID_;
    std::optional<UploadQueueState> queue_;
    std::optional<UploadReviewProgress> review_;
    std::optional<Summary> lastPresented_;
    Coalescer pushes_;
    Clock::Duration completionVisible_;
    Clock::Duration reviewInterval_;
    std::optional<Task<void>> reviewTimer_;
    std::optional<Task<void>> completionTimer_;
    int recomputations_ = 0;
    Lifetime lifetime_;
};

} // namespace korvane
