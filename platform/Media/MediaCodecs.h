#pragma once

#include "Concurrency/Async.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Codecs by the names people know them by, from what files and services call them: a
// container's four-letter tag ("avc1", "hvc1", "mp4a", as the uploads send them) or FFmpeg's own
// codec name ("h264"), read through FFmpeg's own tables.
struct MediaCodecs {
    enum class Kind { video, audio };
    struct Query {
        std::string tagOrName;
        Kind kind = Kind::video;
    };

    // "H.264", "HEVC", "AAC", "ProRes"…; for a codec outside the common ones, the first part of
    // FFmpeg's long name ("Apple ProRes RAW"); none when FFmpeg knows no codec of that kind by
    // the text. Blocks: the first call opens the video support. Throws MediaError when the video
    // support cannot be opened.
    static std::optional<std::string> readDisplayName(const std::string& tagOrName, Kind kind);
    // The same for several on the WorkerPool, in their order.
    static Async<std::vector<std::optional<std::string>>> displayNames(std::vector<Query> codecs);
    // The name people know a codec by, given FFmpeg's short and long names for it (both empty for
    // none); plain rules, no FFmpeg.
    static std::optional<std::string> displayName(const std::string& ffmpegName, const std::string& longName);
};

} // namespace korvane
