#pragma once

#include "Imaging/Bitmap.h"

#include <cstdlib>

namespace korvane::testing {

// A picture of `width` × `height`: a warm left half, a cool right half and a light band across
// its middle, so a crop shows where it sits.
inline Bitmap testPicture(int width, int height) {
    Bitmap image;
    image.width = width;
    image.height = height;
    image.layout = Bitmap::Layout::rgb;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &image.pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            const bool band = std::abs(y - height / 2) < height / 10;
            p[0] = band ? 240 : x < width / 2 ? 214 : 40;
            p[1] = band ? 230 : x < width / 2 ? 120 : 110;
            p[2] = band ? 200 : x < width / 2 ? 60 : 200;
        }
    }
    return image;
}

} // namespace korvane::testing
