#pragma once

#include "Imaging/Bitmap.h"

#include <optional>
#include <string>

namespace korvane {

// The preview a camera RAW file carries inside itself, read with LibRaw: far quicker than
// developing the sensor data, and what the camera showed. Blocks; any thread may call it.
struct RawPreview {
    // The embedded preview turned upright by the file's orientation and shrunk so that its longer
    // side is at most `maxPixelSize` (never enlarged), as premultiplied sRGB BGRA. None when the
    // file is no RAW file LibRaw reads, carries no preview, or the size is below 1.
    static std::optional<Bitmap> embeddedPreview(const std::string& path, int maxPixelSize);
};

} // namespace korvane
