#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace korvane {

// The sending rate over the last five seconds of a running byte total.
struct TransferRateTracker {
    struct Sample {
        double at = 0; // milliseconds since 1970
        std::int64_t bytes = 0;

        bool operator==(const Sample&) const = default;
    };
    using Now = std::function<double()>;

    std::vector<Sample> samples; // oldest first
    Now now = wallClockMilliseconds;

    // Appends the total at the current time (in place of the newest sample when the one before
    // that is less than 50 ms old) and drops samples older than five seconds, always keeping the
    // newest.
    void record(std::int64_t total);
    // Bytes per second between the oldest and the newest sample; 0 with fewer than two samples,
    // no time between them, or a total that went down.
    double bytesPerSecond() const;

    static double wallClockMilliseconds();
};

} // namespace korvane
