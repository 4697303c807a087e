#pragma once

namespace korvane {

// FFmpeg's own messages, which its libraries write to standard error (Qt's playback shares the
// libraries, and so these messages): shown or not, now and whenever the video support opens.
struct MediaLogging {
    static void showLibraryMessages(bool shown);
};

} // namespace korvane
