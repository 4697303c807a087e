/*
 * Keeps timestamped byte totals in a rate tracker and trims the old ones whenever a new one
 * arrives.
 */
#include "KorvaneTransfer/video/VideoSendingRate.h"

namespace korvane {

namespace {

constexpr double windowMilliseconds = 5'000;

} // namespace

VideoSendingRate::VideoSendingRate(WallClock now) {
    tracker_.now = [now = std::move(now)] {
        return std::chrono::duration<double, std::milli>(now().time_since_epoch()).count();
    };
}

void VideoSendingRate::record(std::int64_t bytes) {
    const double at = tracker_.now();
    auto& samples = tracker_.samples;
    samples.push_back({at, bytes});
    std::size_t drop = 0;
    // The sample just pushed is one of the two kept: with samples at 0, 1000 and 7000 ms the
    // cutoff is 2000, yet only the first is dropped.
    while (samples.size() - drop > 2 && samples[drop].at < at - windowMilliseconds) {
        ++drop;
    }
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(drop));
}

} // namespace korvane
