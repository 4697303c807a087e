#pragma once

#include "Concurrency/Locked.h"
#include "KorvaneTransfer/hub/TransferHalves.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// Who hears the video queue: the listeners of its state, told on its strand, and the one handler
// each of the review's progress and of the storage preflight, which are set on the strand but
// also called from the threads the duplicate check answers on. Each call takes a copy first, so
// a listener may subscribe, unsubscribe or replace a handler while it is told.
class VideoQueueListeners {
public:
    // The listener under a new id.
    std::string subscribe(UploadQueueListener listener);
    void unsubscribe(const std::string& id);
    bool isEmpty() const noexcept { return listeners_.empty(); }
    // Tells every listener `state()`, made once and only when someone listens.
    void publish(const std::function<UploadQueueState()>& state) const;

    void setReviewHandler(UploadReviewProgressHandler handler);
    void setPreflightHandler(UploadPreflightHandler handler);
    // The review's progress, marked as the video half's; none when the review ended.
    void reportReview(std::optional<UploadReviewProgress> progress) const;
    // The handler now; empty when none is set.
    UploadPreflightHandler preflightHandler() const;

    // At the take-down: nobody is told anything more.
    void clear();

private:
    std::map<std::string, UploadQueueListener> listeners_;
    mutable Locked<UploadReviewProgressHandler> review_;
    mutable Locked<UploadPreflightHandler> preflight_;
};

} // namespace korvane
