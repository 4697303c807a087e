#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace korvane {

// Passes the progress of a review to one listener without flooding it: the first report of each
// stage at once, later reports of the same stage at most once per interval (always the newest),
// and a new stage or the end of the review (an absent progress) at once, dropping whatever was
// held back. Called from any thread; the listener is never called with the lock held, so it may
// report again, and it is called on the reporting thread or on the timer's task.
class ReviewProgressReporter : public std::enable_shared_from_this<ReviewProgressReporter> {
public:
    using Listener = std::function<void(const std::optional<UploadReviewProgress>&)>;

    // `media`, when given, is stamped into every present report. The timer sleeps on `clock` in a
    // task on `executor`; both must outlive the reporter. Made shared: the timer holds it weakly,
    // so a reporter let go of before the timer fires delivers nothing.
    static std::shared_ptr<ReviewProgressReporter>
    make(std::optional<UploadMediaKind> media, Clock::Duration interval, Clock& clock, Executor& executor);
    ~ReviewProgressReporter();
    ReviewProgressReporter(const ReviewProgressReporter&) = delete;
    ReviewProgressReporter& operator=(const ReviewProgressReporter&) = delete;

    // Replaces the listener; the previous one is released outside the lock.
    void setListener(Listener listener);

    void report(std::optional<UploadReviewProgress> progress);

private:
    ReviewProgressReporter(std::optional<UploadMediaKind> media, Clock::Duration interval, Clock& clock,
                           Executor& executor);

    // Delivers the held-back report, if any; run by the timer.
    void flush();

    std::mutex lock_;
    Listener listener_;
    // Outer absence: nothing held back; inner absence: a held-back end of review (never stored,
    // since an end goes out at once, but the shape keeps the two apart).
    std::optional<std::optional<UploadReviewProgress>> pending_;
    Task<void> timer_;
    std::optional<UploadReviewStage> lastStage_;
    bool hasReported_ = false;
    const std::optional<UploadMediaKind> media_;
    const Clock::Duration interval_;
    Clock& clock_;
    Executor& executor_;
};

} // namespace korvane
