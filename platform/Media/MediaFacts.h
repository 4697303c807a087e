#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace korvane {

// The first video stream of a file (cover pictures are not video).
struct VideoStreamFacts {
    // The coded size with the pixel aspect ratio applied and the display matrix's rotation and
    // flips: what a viewer shows. Not rounded.
    double displayWidth = 0;
    double displayHeight = 0;
    // Frames per second: the stream's average rate, else its base rate; none when unknown.
    std::optional<double> nominalFrameRate;
    // Bits per second as the container or the stream states it; none when unknown.
    std::optional<double> dataRate;
    // The four bytes of the container's codec tag in file order ("avc1"); none when the container
    // stores no tag (Matroska, for one).
    std::optional<std::string> fourCC;

    bool operator==(const VideoStreamFacts&) const = default;
};

// The first audio stream of a file.
struct AudioStreamFacts {
    std::optional<std::string> fourCC;
    // The stream's language code as the container writes it ("eng", "und"); none when absent.
    std::optional<std::string> language;
    std::optional<double> dataRate;

    bool operator==(const AudioStreamFacts&) const = default;
};

struct MediaFacts {
    // Not a number when the container cannot tell (a live stream, a broken index).
    double durationSeconds = std::numeric_limits<double>::quiet_NaN();
    std::optional<VideoStreamFacts> video;
    std::optional<AudioStreamFacts> audio;
    // The container's creation time, when it records one that reads as a date.
    std::optional<std::chrono::system_clock::time_point> creationDate;
};

} // namespace korvane
