#pragma once

#include "Media/MediaFacts.h"
#include "Media/VideoFrame.h"

#include <cstdint>
#include <functional>
#include <string>

// What the video support module (the part of this library that links FFmpeg, opened only when a
// video needs it) hands the rest of the library: one table of its blocking operations. The module
// is built with the library from the same sources, so its functions take and give this library's
// own types and throw its own errors (MediaError, CancellationError, std::bad_alloc).
namespace korvane::detail {

// A codec as FFmpeg names it: its short name ("h264") and its long one ("H.264 / AVC / MPEG-4
// AVC / MPEG-4 part 10"); both empty for a codec it does not know.
struct FFmpegCodecName {
    std::string name;
    std::string longName;
};

struct VideoSupportEntryPoints {
    // The layout of this table; the module and the library must agree on it.
    static constexpr std::uint32_t currentVersion = 2;
    std::uint32_t version = currentVersion;

    MediaFacts (*readFacts)(const std::string& path) = nullptr;
    VideoFrame (*readFrame)(const std::string& path, double seconds) = nullptr;
    void (*writeAudioM4A)(const std::string& source, const std::string& destination, double startSeconds,
                          double endSeconds, const std::function<bool()>& shouldStop) = nullptr;
    bool (*readPlayable)(const std::string& address, const std::function<bool()>& shouldStop) = nullptr;
    // The codec a container's tag or FFmpeg's own name of a codec stands for, among the audio or
    // the video codecs.
    FFmpegCodecName (*readCodecName)(const std::string& tagOrName, bool audio) = nullptr;
    // Whether FFmpeg's libraries write their own messages to standard error.
    void (*showLibraryMessages)(bool shown) = nullptr;
};

// The one symbol the module exports: a function that gives its table.
inline constexpr const char* videoSupportSymbol = "korvane_video_support_entry_points";
using VideoSupportEntry = const VideoSupportEntryPoints* (*)();

} // namespace korvane::detail
