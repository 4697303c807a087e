#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// An 8-bit sRGB picture in memory, rows top to bottom without padding.
struct Bitmap {
    enum class Layout {
        // Red, green, blue.
        rgb,
        // Red, green, blue, alpha, alpha not applied to the colours.
        rgba,
        // Blue, green, red, alpha with the colours already multiplied by alpha: 32-bit
        // little-endian ARGB, as drawing surfaces keep it. Transparent pixels are black.
        bgraPremultiplied,
    };

    int width = 0;
    int height = 0;
    Layout layout = Layout::rgb;
    std::vector<std::uint8_t> pixels;

    static constexpr int bytesPerPixel(Layout layout) { return layout == Layout::rgb ? 3 : 4; }
    int bytesPerRow() const { return width * bytesPerPixel(layout); }
    // True when the pixels fill exactly width × height.
    bool isWellFormed() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                    static_cast<std::size_t>(bytesPerPixel(layout));
    }

    bool operator==(const Bitmap&) const = default;
};

} // namespace korvane
