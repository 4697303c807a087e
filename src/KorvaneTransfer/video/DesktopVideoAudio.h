#pragma once

#include <string>
#include <vector>

namespace korvane {

// A video's sound in chunks, in memory, as it is uploaded for transcripts.
struct DesktopVideoAudio {
    struct Chunk {
        int index = 0;
        std::string body; // the chunk file's bytes
        double startSeconds = 0;
        double endSeconds = 0;
    };

    std::vector<Chunk> chunks;
    std::string mimeType;
};

} // namespace korvane
