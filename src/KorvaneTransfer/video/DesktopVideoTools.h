#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/video/VideoMetadata.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// One exported audio chunk on disk.
struct DesktopVideoAudioFile {
    int index = 0;
    std::string path;
    double startSeconds = 0;
    double endSeconds = 0;

    bool operator==(const DesktopVideoAudioFile&) const = default;
};

// The media work preparation asks of the application: it never touches a media library itself.
// Each operation may be called from any task; preparation calls them inside its own.
struct DesktopVideoTools {
    std::function<Async<VideoMetadata>(std::string path)> probe;
    // The JPEG bytes of one frame.
    std::function<Async<std::string>(std::string path)> posterFrame;
    // The BlurHash of the same frame; none when it cannot be made. Never fails.
    std::function<Async<std::optional<std::string>>(std::string path)> posterBlurhash;
    // Writes the chunks into the existing folder and answers them in order.
    std::function<Async<std::vector<DesktopVideoAudioFile>>(std::string videoPath, std::string folder)>
        extractAudio;
    // The MIME type of the chunk files.
    std::string audioMimeType;
};

} // namespace korvane
