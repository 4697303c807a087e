#include "KorvaneTransfer/progress/TransferRateTracker.h"

#include <chrono>

namespace korvane {

namespace {
constexpr double window = 5'000;
// Samples closer together than this are one: the newest takes the place of the one before it.
constexpr double closest = 50;
} // namespace

double TransferRateTracker::wallClockMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

void TransferRateTracker::record(std::int64_t total) {
    const double t = now();
    // A batch of small files tells a total on every landing, thousands a second: kept one apiece,
    // the window held tens of thousands of samples, each record moving all of them along.
    if (samples.size() >= 2 && t - samples[samples.size() - 2].at < closest) {
        samples.back() = {t, total};
    } else {
        samples.push_back({t, total});
    }
    std::size_t drop = 0;
    while (samples.size() - drop >= 2 && samples[drop].at < t - window) {
        ++drop;
    }
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(drop));
}

double TransferRateTracker::bytesPerSecond() const {
    if (samples.size() < 2) {
        return 0;
    }
    const Sample& oldest = samples.front();
    const Sample& newest = samples.back();
    const double seconds = (newest.at - oldest.at) / 1'000;
    if (!(seconds > 0)) {
        return 0;
    }
    const double rate = static_cast<double>(newest.bytes - oldest.bytes) / seconds;
    return rate < 0 ? 0 : rate;
}

} // namespace korvane
