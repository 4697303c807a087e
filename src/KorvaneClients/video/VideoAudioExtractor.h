#pragma once

#include "Concurrency/Async.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One exported piece of a video's sound: its file and its place on the video's time line.
struct VideoAudioSegment {
    int index = 0; // 0 for the first chunk, then 1, 2 ...
    std::string path;
    double startSeconds = 0;
    double endSeconds = 0;

    bool operator==(const VideoAudioSegment&) const = default;
};

// The sound of a video as AAC files of at most fifteen minutes each, which the service
// transcribes. The caller makes the folder beforehand and removes it afterwards.
struct VideoAudioExtractor {
    static constexpr std::string_view mimeType = "audio/mp4";
    static constexpr double chunkSeconds = 900;

    struct ChunkRange {
        double startSeconds = 0;
        double endSeconds = 0;

        bool operator==(const ChunkRange&) const = default;
    };

    // The ranges of the chunks of a video that long: 900 seconds each, the last one shorter;
    // none for a duration that is not above 0 (not-a-number included).
    static std::vector<ChunkRange> chunkRanges(double durationSeconds);
    // "chunk_0000.m4a" for 0, "chunk_0001.m4a" for 1 ...
    static std::string chunkFileName(int index);

    // Writes the chunks into the folder one after another and answers them in time order; none
    // for a video without sound or without a known duration. A file that cannot be read fails
    // with its MediaError; a chunk whose export cannot be set up with VideoAPIError
    // invalidResponse, one that fails with its MediaError. Chunks written before a failure stay
    // in the folder. Cancelling the calling task stops the export that runs.
    static Async<std::vector<VideoAudioSegment>> extract(std::string videoPath, std::string folder);
};

} // namespace korvane
