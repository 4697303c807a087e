#pragma once

#include "KorvaneCore/video/VideoMetadata.h"

#include <cstdint>
#include <string>

namespace korvane {

// The description of a video file announced to the service before its parts go up: the file's
// own name, type and size, and what measuring it gave.
struct DesktopVideoInit {
    std::string filename;
    std::string mimeType;
    std::int64_t sizeBytes = 0;
    VideoMetadata metadata;

    bool operator==(const DesktopVideoInit&) const = default;
};

} // namespace korvane
