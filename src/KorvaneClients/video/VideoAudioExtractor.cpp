/*
 * Cuts a video's sound into consecutive time ranges and exports them as M4A files, one at a time.
 * extract reads the media facts first, then takes the ranges from chunkRanges and the names from
 * chunkFileName, so a segment's index, file name and times come from the same turn of the loop.
 */
#include "KorvaneClients/video/VideoAudioExtractor.h"

#include "KorvaneClients/video/VideoAPIError.h"
#include "Media/MediaFile.h"

#include <algorithm>
#include <cstdio>

namespace korvane {

std::vector<VideoAudioExtractor::ChunkRange> VideoAudioExtractor::chunkRanges(double durationSeconds) {
    std::vector<ChunkRange> ranges;
    if (!(durationSeconds > 0)) {
        return ranges;
    }
    for (double start = 0;;) {
        const double end = std::min(durationSeconds, start + chunkSeconds);
        ranges.push_back({start, end});
        // On the last range end equals the duration exactly, so no empty range follows: 1800 gives
        // 0-900 and 900-1800, while 2000 adds 1800-2000.
        if (!(durationSeconds > end)) {
            break;
        }
        start = end;
    }
    return ranges;
}

std::string VideoAudioExtractor::chunkFileName(int index) {
    char name[32];
    // Four digits is a minimum width, not a limit: 10000 gives "chunk_10000.m4a", which still fits
    // the buffer.
    std::snprintf(name, sizeof name, "chunk_%04d.m4a", index);
    return name;
}

Async<std::vector<VideoAudioSegment>> VideoAudioExtractor::extract(std::string videoPath,
                                                                   std::string folder) {
    MediaFacts facts = co_await MediaFile::facts(videoPath);
    std::vector<VideoAudioSegment> segments;
    if (!facts.audio) {
        co_return segments;
    }
    int index = 0;
    for (const ChunkRange& range : chunkRanges(facts.durationSeconds)) {
        std::string path = folder + "/" + chunkFileName(index);
        bool unavailable = false;
        try {
            co_await MediaFile::exportAudioM4A(videoPath, path, range.startSeconds, range.endSeconds);
        } catch (const MediaError& error) {
            if (error.kind() != MediaError::Kind::exportUnavailable) {
                throw;
            }
            unavailable = true;
        }
        if (unavailable) {
            throw VideoAPIError::invalidResponse();
        }
        segments.push_back({index, std::move(path), range.startSeconds, range.endSeconds});
        ++index;
    }
    co_return segments;
}

} // namespace korvane
