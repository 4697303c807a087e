/*
 * Draws 256 by 256 pixel map tiles as PNG data from a fixed sum of waves, with no stored pictures
 * and no state between calls. A path is split into its three numbers and held to the grid of its
 * zoom; each pixel's centre then becomes a point of the unit square, and the height there picks
 * the colour. Since that point depends on the place in the world and not on the tile, neighbouring
 * tiles and different zooms agree.
 */
#include "testing/LocalService/LocalServiceTiles.h"

#include "Imaging/ImageSource.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace korvane::testing {

namespace {

std::optional<int> number(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared as well: "12a"
    // is refused instead of read as 12.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Height of the invented world at a point of the unit square: a few long waves, so coasts stay
// put across zooms.
double height(double u, double v) {
    return std::sin(u * 17.0 + 1.3) * std::cos(v * 11.0 - 0.4) + 0.6 * std::sin((u + v) * 37.0) +
           0.3 * std::sin(u * 83.0 - v * 71.0) + 0.15 * std::sin(u * 251.0 + v * 199.0);
}

} // namespace

std::string localTileTemplate(const std::string& baseURL) {
    return baseURL + std::string(localTilesPath) + "{z}/{x}/{y}.png";
}

std::optional<std::string> localTilePNG(std::string_view path) {
    if (!path.starts_with(localTilesPath) || !path.ends_with(".png")) {
        return std::nullopt;
    }
    std::string_view rest = path.substr(localTilesPath.size());
    rest.remove_suffix(4);
    std::vector<int> parts;
    // The second condition keeps "3/2/" from leaving the loop early: its empty third part reaches
    // number(), which refuses it.
    while (!rest.empty() || parts.size() < 3) {
        const auto slash = rest.find('/');
        auto value = number(rest.substr(0, slash));
        if (!value) {
            return std::nullopt;
        }
        parts.push_back(*value);
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const int z = parts[0], x = parts[1], y = parts[2];
    // Zoom z has 2^z tiles a side, so zoom 3 takes 0 to 7. The limit of 19 also keeps x * 256
    // within an int.
    if (z < 0 || z > 19 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) {
        return std::nullopt;
    }
    constexpr int side = 256;
    const double scale = 1.0 / (static_cast<double>(side) * (1 << z));
    Bitmap bitmap{side, side, Bitmap::Layout::rgb, {}};
    bitmap.pixels.resize(static_cast<std::size_t>(side) * side * 3);
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            // The half samples the pixel's centre: pixel 0 of tile 1 at zoom 1 lies at 256.5 /
            // 512, about 0.501.
            const double u = (x * side + px + 0.5) * scale;
            const double v = (y * side + py + 0.5) * scale;
            const double h = height(u, v);
            std::uint8_t r = 0xAA, g = 0xD3, b = 0xDF; // water
            if (h > 0.35) {
                r = 0xF2, g = 0xEF, b = 0xE9; // land
                if (height(v + 0.31, u + 0.17) > 0.9) {
                    r = 0xC8, g = 0xE6, b = 0xC0; // woods
                }
            } else if (h > 0.28) {
                r = 0xE4, g = 0xE0, b = 0xD0; // shore
            }
            // A faint line on the tile's own edge shows the grid.
            if (px == 0 || py == 0) {
                r = static_cast<std::uint8_t>(r * 0.93), g = static_cast<std::uint8_t>(g * 0.93),
                b = static_cast<std::uint8_t>(b * 0.93);
            }
            std::uint8_t* pixel = &bitmap.pixels[(static_cast<std::size_t>(py) * side + px) * 3];
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
        }
    }
    return ImageSource::pngData(bitmap);
}

} // namespace korvane::testing
