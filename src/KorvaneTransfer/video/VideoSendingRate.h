#pragma once

#include "KorvaneTransfer/progress/TransferRateTracker.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace korvane {

// The video batch's sending rate over about the last five seconds of its byte total. Unlike the
// photo half's window, this one never shrinks below two samples: a video's progress can stall for
// longer than the window (its last part, the finalizing), and its rate stays known meanwhile.
class VideoSendingRate {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    explicit VideoSendingRate(WallClock now);

    // Takes the batch's bytes sent so far at the current time.
    void record(std::int64_t bytes);
    // A new batch starts without samples.
    void reset() { tracker_.samples.clear(); }
    double bytesPerSecond() const { return tracker_.bytesPerSecond(); }

private:
    TransferRateTracker tracker_;
};

} // namespace korvane
