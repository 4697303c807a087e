#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// A video job's state as its event stream reports it.
struct VideoJobStreamState {
    std::int64_t id = 0;
    std::string status; // as received; `videoJobPhase` reads it
    bool active = true;
    std::int64_t progress = 0; // percent
    std::optional<std::string> errorCode;
    std::optional<std::int64_t> videoId;

    bool operator==(const VideoJobStreamState&) const = default;
};

} // namespace korvane
