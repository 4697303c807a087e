#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// One timed caption: seconds from the start of the video, and its cleaned lines joined with LF.
struct WebVTTCue {
    double start = 0;
    double end = 0;
    std::string text;

    bool operator==(const WebVTTCue&) const = default;
};

// A tolerant reader of WebVTT caption text: only cue blocks are read (no header, styles, regions
// or cue settings), and what cannot be read is left out. Pure functions, safe on any thread.
namespace WebVTT {

// The cues of the text, sorted by start (cues with the same start keep their order).
std::vector<WebVTTCue> parse(std::string_view text);

// The cue to show at a time, over cues sorted by start: the latest to start at or before the
// time, while the time is before its end; none otherwise, even when an earlier, longer cue still
// covers the time.
std::optional<WebVTTCue> cue(double time, const std::vector<WebVTTCue>& cues);

// "00:01.000 --> 00:04.000 align:start": the start and the end in seconds.
std::optional<std::pair<double, double>> parseTiming(std::string_view line);

// "01:02:03.500", "02:03,5": seconds; minutes and seconds below 60, hours without bound (but
// within 64 bits).
std::optional<double> parseTimestamp(std::string_view text);

} // namespace WebVTT

} // namespace korvane
