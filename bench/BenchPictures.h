#pragma once

// The pictures the photo grids' benches serve as thumbnails, and the check that the runs drew
// them from memory.
#include "Imaging/Bitmap.h"

#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace korvane::bench {

// A picture of a tile's pixel size, of colours of its own for each index.
inline Bitmap tilePicture(int index, QSize size) {
    Bitmap bitmap{
        .width = size.width(), .height = size.height(), .layout = Bitmap::Layout::rgb, .pixels = {}};
    bitmap.pixels.resize(std::size_t(size.width() * size.height() * 3));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            auto* pixel = &bitmap.pixels[std::size_t((y * size.width() + x) * 3)];
            pixel[0] = std::uint8_t((index * 37 + x) % 256);
            pixel[1] = std::uint8_t((index * 11 + y) % 256);
            pixel[2] = std::uint8_t((index * 53) % 256);
        }
    }
    return bitmap;
}

// After the timed runs: whether every tile showed its picture and none was fetched again during
// them, which the figures need to mean what they say; otherwise says so.
inline bool picturesStayedWarm(std::size_t cold, std::size_t fetchedDuringRuns) {
    if (cold == 0 && fetchedDuringRuns == 0) {
        return true;
    }
    std::fprintf(stderr, "%zu tiles showed no picture and %zu pictures were fetched during the runs\n", cold,
                 fetchedDuringRuns);
    return false;
}

} // namespace korvane::bench
