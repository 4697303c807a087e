/*
 * Shrinks a picture by area averaging in two passes, across and then down. The weights for each
 * direction are worked out once by spans() and shared by all rows or columns, so the pixel loops
 * only multiply and add. Between the passes the picture is held as floats, at the new width but
 * still the full source height. Input that needs no shrinking, or that the loops could not read,
 * comes back as it is.
 */
#include "Imaging/internal/SmallPicture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace korvane::smallpicture {

namespace {

// For each place along one side of the shrunk picture: the first source place it covers and the
// share of each source place from there, summing to one.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

// Expects `to` between 1 and `from`. Going from 10 places to 4, each covers 2.5: the second runs
// from 2.5 to 5, so it starts at source place 2 with weights 0.2, 0.4 and 0.4.
std::vector<Span> spans(int from, int to) {
    std::vector<Span> result(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double start = i * step;
        // Held to `from` because rounding in the product could otherwise pass the end and add a
        // weight for a source place that does not exist.
        const double end = std::min<double>(from, (i + 1) * step);
        Span& span = result[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(std::floor(start));
        for (int s = span.first; s < end; ++s) {
            const double covered = std::min<double>(s + 1, end) - std::max<double>(s, start);
            span.weights.push_back(static_cast<float>(covered / step));
        }
    }
    return result;
}

} // namespace

Bitmap shrunkToFit(const Bitmap& picture, int maxPixelSize) {
    const int longSide = std::max(picture.width, picture.height);
    if (!picture.isWellFormed() || picture.layout != Bitmap::Layout::bgraPremultiplied || maxPixelSize < 1 ||
        longSide <= maxPixelSize) {
        return picture;
    }
    const double scale = static_cast<double>(maxPixelSize) / longSide;
    // The long side is set outright, not computed, so rounding cannot miss the box. The short side
    // keeps at least one pixel: 1000 by 2 shrunk to 100 would otherwise round 0.2 down to nothing.
    const int width = picture.width >= picture.height
                          ? maxPixelSize
                          : std::max(1, static_cast<int>(std::lround(picture.width * scale)));
    const int height = picture.height > picture.width
                           ? maxPixelSize
                           : std::max(1, static_cast<int>(std::lround(picture.height * scale)));
    const std::vector<Span> across = spans(picture.width, width);
    const std::vector<Span> down = spans(picture.height, height);
    // Rows first: each source row shrunk across into floats, then the rows of each band mixed.
    std::vector<float> rows(static_cast<std::size_t>(picture.height) * width * 4);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* in = &picture.pixels[static_cast<std::size_t>(y) * picture.width * 4];
        float* row = &rows[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const Span& span = across[static_cast<std::size_t>(x)];
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const std::uint8_t* p = in + static_cast<std::size_t>(span.first + int(k)) * 4;
                for (int c = 0; c < 4; ++c) {
                    // Alpha is averaged like the colours, which is right only because they are
                    // premultiplied: transparent pixels add no colour of their own.
                    sum[c] += span.weights[k] * p[c];
                }
            }
            std::copy(sum, sum + 4, row + static_cast<std::size_t>(x) * 4);
        }
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const Span& span = down[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < span.weights.size(); ++k) {
                const float* p = &rows[(static_cast<std::size_t>(span.first + int(k)) * width + x) * 4];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += span.weights[k] * p[c];
                }
            }
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int c = 0; c < 4; ++c) {
                // Values are rounded only here, once, so the first pass adds no rounding to whole
                // bytes.
                o[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
            }
        }
    }
    return Bitmap{width, height, Bitmap::Layout::bgraPremultiplied, std::move(out)};
}

} // namespace korvane::smallpicture
