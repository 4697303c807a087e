#pragma once

#include "Imaging/Bitmap.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The published BlurHash algorithm: a short text standing for a blurred picture, sent with a
// video's poster. All arithmetic is single precision, as the algorithm's own implementations do
// it, so that the same picture gives the same text everywhere.
struct BlurHashEncoder {
    // The 83 digits in order, each a one-character text.
    static const std::vector<std::string>& alphabet();
    // The value as `digits` base-83 digits, most significant first.
    static std::string base83(int value, int digits);

    // The hash of the picture drawn at width × height (its own size for either one absent) with
    // numX × numY components (1 to 9 each). None for a size below 1, component counts outside
    // 1 to 9, or a picture that cannot be drawn.
    static std::optional<std::string> encode(const Bitmap& image, std::optional<int> width,
                                             std::optional<int> height, int numX, int numY);

    // The 4 × 3 hash of the first picture in an image file, upright by its orientation tag and
    // shrunk to at most `maxPixelSize` on its longer side. None when the bytes are no image.
    static std::optional<std::string> encodeData(std::string_view bytes, int maxPixelSize);
};

} // namespace korvane
