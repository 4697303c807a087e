#pragma once

#include <optional>
#include <string>

namespace korvane {

// A video's poster picture as it is uploaded.
struct DesktopVideoThumbnail {
    std::string body; // the image's bytes
    std::string mimeType;
    std::optional<std::string> blurhash;
};

} // namespace korvane
