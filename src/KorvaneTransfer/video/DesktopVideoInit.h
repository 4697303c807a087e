#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The description of a video file announced to the service before its parts go up.
struct DesktopVideoInit {
    std::string containerFormat;
    double durationSeconds = 0;
    std::string filename;
    bool hasAudio = false;
    int height = 0;
    std::string mimeType;
    std::int64_t sizeBytes = 0;
    std::string videoCodec;
    int width = 0;
    std::optional<std::string> audioCodec;
    std::optional<std::string> audioLanguage;
    std::optional<std::int64_t> bitrateBps;
    std::optional<double> frameRate;
    std::optional<std::string> recordedAt; // already formatted

    bool operator==(const DesktopVideoInit&) const = default;
};

} // namespace korvane
