#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace korvane {

// Times the program records and sends (upload and capture times).
struct RecordedTime {
    using Date = std::chrono::system_clock::time_point;

    // 1990-01-01T00:00:00Z: nothing recorded earlier is believed.
    static Date earliest();
    // ISO-8601 in UTC with whole seconds, cut down to the second ("2024-05-01T09:30:15Z").
    static std::string format(Date date);
    // The date when it lies between `earliest` and one day after `now`, both included.
    static std::optional<Date> plausibleDate(std::optional<Date> date, Date now);
};

} // namespace korvane
