#pragma once

#include "Imaging/Bitmap.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Reading and writing image files. Every operation blocks; callers on an executor hand it to the
// WorkerPool. Any thread may call them at once.
struct ImageFile {
    // The quality of every JPEG the program makes, on libjpeg's scale of 1 to 100.
    static constexpr int jpegQuality = 82;

    // The bitmap as a baseline JPEG (alpha dropped); none for a malformed bitmap or when the
    // encoder fails.
    static std::optional<std::string> jpegData(const Bitmap& bitmap);

    // The first image of the file's bytes, turned upright by its orientation tag and shrunk so
    // that its longer side is at most `maxPixelSize` (never enlarged), as premultiplied sRGB
    // BGRA. None when the bytes are no image we read or the size is below 1.
    static std::optional<Bitmap> orientedThumbnail(std::string_view bytes, int maxPixelSize);

    // The whole bitmap drawn into exactly width × height pixels (stretched as needed), as
    // premultiplied sRGB BGRA. None for a malformed bitmap or a size below 1.
    static std::optional<Bitmap> drawn(const Bitmap& bitmap, int width, int height);
};

} // namespace korvane
