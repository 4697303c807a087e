#pragma once

#include "Imaging/Bitmap.h"

#include <optional>
#include <string_view>

namespace korvane {

// Turns a BlurHash into a small opaque bitmap, for placeholders while the real picture loads.
struct BlurHashDecoder {
    // The digit value of one character; 0 for one outside the alphabet.
    static int digit(std::string_view character);

    // A width × height RGBA bitmap (alpha 255). None for a hash of fewer than 6 characters, one
    // whose length its size flag does not give, or a size that is not positive. Characters are
    // counted as a reader sees them; one outside the alphabet reads as "0".
    static std::optional<Bitmap> image(std::string_view hash, int width, int height, float punch = 1);
};

} // namespace korvane
