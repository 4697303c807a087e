#pragma once

#include "Concurrency/Async.h"
#include "Media/MediaError.h"
#include "Media/MediaFacts.h"
#include "Media/VideoFrame.h"

#include <functional>
#include <string>

namespace korvane {

// What the program reads from and makes of video and audio files. The async operations run the
// blocking work on the WorkerPool and resume on the caller's executor; the `read…`/`write…`
// forms block the calling thread. Failures are MediaError unless said otherwise.
struct MediaFile {
    static MediaFacts readFacts(const std::string& path);
    static Async<MediaFacts> facts(std::string path);

    // The first frame of the first video stream at or after `seconds` (time 0 for 0 or less),
    // turned upright by the stream's display matrix. When no frame lies at or after that time
    // (the video is shorter) or it cannot be had, the frame at time 0; a failure there is thrown.
    static VideoFrame readFrame(const std::string& path, double seconds);
    static Async<VideoFrame> frame(std::string path, double seconds);

    // Writes the first audio stream's sound from `startSeconds` to `endSeconds` as AAC (FFmpeg's
    // own encoder) in an M4A file at `destination`, created or replaced. Both times are taken to
    // the nearest 1/600 s; the file is cut to the sample. `shouldStop` is asked between packets:
    // when it says yes the export ends with CancellationError. A failed or stopped export leaves
    // no file behind.
    static void writeAudioM4A(const std::string& source, const std::string& destination, double startSeconds,
                              double endSeconds, const std::function<bool()>& shouldStop = {});
    // The same on the WorkerPool, stopping when the calling task is cancelled.
    static Async<void> exportAudioM4A(std::string source, std::string destination, double startSeconds,
                                      double endSeconds);
};

} // namespace korvane
