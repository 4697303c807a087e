#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// One decoded picture as 8-bit RGB, rows top to bottom without padding, upright as a viewer
// shows it.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width × height × 3 bytes

    bool operator==(const VideoFrame&) const = default;
};

} // namespace korvane
