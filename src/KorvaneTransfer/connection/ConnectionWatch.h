#pragma once

#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneTransfer/connection/IntervalTimer.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadItems.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvane {

// Turns what happens to upload items into decisions about the network, on each item's failure
// cause (never its text). Three uploads in a row that fail for network reasons (the network, or an
// upload server that answers wrongly over it) mean the connection is lost: the owner is told, with
// the cause of the newest, and connectivity is polled until it is back. While uploads are on hold,
// the items that fail for network reasons are handed back so that they can be queued again rather
// than left failed.
//
// Called from the owner's serial executor; the poll runs on the timer's task. The hooks and the
// timer's stop functions are never called with the watch's lock held.
class ConnectionWatch : public std::enable_shared_from_this<ConnectionWatch> {
public:
    struct Hooks {
        // Whether the platform reports a usable network path now.
        std::function<bool()> isOnline;
        // The connection is considered lost: the newest network error message and its cause
        // (`network` or `server`), and whether the watch polls and will tell `onBack`.
        std::function<void(const std::string& message, UploadFailureCause cause, bool willReportBack)> onLost;
        // These items failed for network reasons while uploads were on hold.
        std::function<void(const std::vector<std::string>& ids)> onFailedWhileStopped;
        // The network is back after a loss; polling has stopped.
        std::function<void()> onBack;
    };

    // So many network failures since the last success mean the connection is lost.
    static constexpr int lossThreshold = 3;

    // Made shared: the poll timer holds the watch weakly.
    static std::shared_ptr<ConnectionWatch> make(Hooks hooks, Clock::Duration pollInterval,
                                                 IntervalTimer timer);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Takes the items the owner is about to publish; fires at most one hook. `paused` is true
    // while uploads are on hold.
    void observe(const UploadItems& items, bool paused);
    // Stops polling and clears the failure counts when a start begins.
    void prepareForStart(bool keepAutoResumed);
    // Stops polling and forgets everything, the observed statuses included.
    void reset();
    // Stops polling and nothing else; the counts and the failed items stay.
    void stopPolling();
    // The items that failed for network reasons and were not handed back yet; the list empties.
    std::vector<std::string> takeFailedIds();

private:
    ConnectionWatch(Hooks hooks, Clock::Duration pollInterval, IntervalTimer timer);

    void startPolling();
    void poll();

    const Hooks hooks_;
    const Clock::Duration pollInterval_;
    const IntervalTimer timer_;

    std::mutex lock_;
    // The items of the last observation, in its order, shared with the state they came from: an
    // item never changes once made, so its id and status are read off it, and a batch of thousands
    // of files keeps no copy of their ids here.
    std::vector<std::shared_ptr<const UploadItem>> observed_;
    int failures_ = 0;
    std::vector<std::string> failedIds_;
    // The network came back after a loss and no upload has succeeded since.
    bool autoResumed_ = false;
    std::function<void()> cancelPoll_;
};

} // namespace korvane
