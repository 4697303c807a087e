#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What measuring a video file gives: the descriptive fields of its upload announcement, the facts
// the video queue keeps of a clip, and what its rows show. Every side that probes, announces or
// keeps a clip takes this one record.
struct VideoMetadata {
    double durationSeconds = 0;
    int width = 0;
    int height = 0;
    std::string containerFormat;
    std::string videoCodec;
    bool hasAudio = false;
    std::optional<std::string> audioCodec;
    std::optional<std::string> audioLanguage;
    std::optional<std::int64_t> bitrateBps;
    std::optional<double> frameRate;
    std::optional<std::chrono::system_clock::time_point> recordedAt;

    bool operator==(const VideoMetadata&) const = default;
};

} // namespace korvane
