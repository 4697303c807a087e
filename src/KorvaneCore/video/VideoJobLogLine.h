#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One line of a video job's log.
struct VideoJobLogLine {
    std::int64_t id = 0;
    std::string level = "info";
    std::string phase;
    std::string message;
    std::optional<std::int64_t> progress; // percent
    double createdAt = 0;                 // carried as received

    bool operator==(const VideoJobLogLine&) const = default;
};

} // namespace korvane
