/*
 * Turns a picture into brightness counts for red, green, blue and luma. The picture is first drawn
 * small, so the counting cost depends on at most 128 pixels a side and not on the photo's size.
 * Drawing and counting run as two jobs on the shared worker pool, the second taking over the bytes
 * made by the first. Failure at any stage travels up as an empty optional.
 */
#include "KorvaneApp/Library/PhotoHistogram.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvane {

std::optional<std::pair<int, int>> histogramWorkingSize(int width, int height) {
    const int longer = std::max(width, height);
    if (longer <= 0) {
        return std::nullopt;
    }
    // Capping the scale at 1 leaves small pictures alone. 4000 × 3000 gives 0.032 and so 128 × 96;
    // 4000 × 10 would round to a height of 0, which the lower bound lifts to 1.
    const double scale = std::min(128.0 / longer, 1.0);
    return std::pair{std::max(1, static_cast<int>(std::lround(width * scale))),
                     std::max(1, static_cast<int>(std::lround(height * scale)))};
}

namespace {

// The picture as 4-byte red, green, blue, skipped pixels at most 128 pixels on its longer side.
std::optional<std::vector<std::uint8_t>> workingPixels(const Bitmap& picture) {
    const auto size = histogramWorkingSize(picture.width, picture.height);
    if (!size || !picture.isWellFormed()) {
        return std::nullopt;
    }
    const auto [width, height] = *size;
    // Drawn over black: what is transparent counts as black, as in a buffer without alpha.
    const auto drawn = ImageFile::drawn(picture, width, height);
    if (!drawn) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> rgbx(drawn->pixels.size());
    // The drawn bytes come as blue, green, red, so the first and third change places. The fourth
    // stays at the 0 the vector was filled with.
    for (std::size_t i = 0; i + 3 < drawn->pixels.size(); i += 4) {
        rgbx[i] = drawn->pixels[i + 2];
        rgbx[i + 1] = drawn->pixels[i + 1];
        rgbx[i + 2] = drawn->pixels[i];
    }
    return rgbx;
}

} // namespace

std::optional<PhotoHistogram> histogramOfPixels(const std::vector<std::uint8_t>& rgbx, int bins) {
    if (rgbx.size() < 4 || bins <= 0) {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(bins);
    std::vector<std::int64_t> red(count), green(count), blue(count), luma(count);
    // Multiplying before dividing matters in integers: with 64 bins, 128 lands in bin 32, while
    // 128 / 256 first would send it to 0.
    const auto bin = [bins](int value) {
        return static_cast<std::size_t>(std::min(bins * value / 256, bins - 1));
    };
    for (std::size_t i = 0; i + 3 < rgbx.size(); i += 4) {
        const int r = rgbx[i];
        const int g = rgbx[i + 1];
        const int b = rgbx[i + 2];
        ++red[bin(r)];
        ++green[bin(g)];
        ++blue[bin(b)];
        // The weights add up to 10000, so luma stays within 0 to 255 and fits the same bins.
        ++luma[bin((2126 * r + 7152 * g + 722 * b) / 10000)];
    }
    std::int64_t top = 0;
    for (const auto* list : {&red, &green, &blue, &luma}) {
        top = std::max(top, *std::max_element(list->begin(), list->end()));
    }
    if (top < 2) {
        top = 1;
    }
    // One divisor for the four lists keeps their heights comparable: at a top of 200, a count of
    // 50 becomes 0.25 in whichever list it stands.
    const auto normalised = [top](const std::vector<std::int64_t>& counts) {
        std::vector<double> out;
        out.reserve(counts.size());
        for (const auto c : counts) {
            out.push_back(static_cast<double>(c) / static_cast<double>(top));
        }
        return out;
    };
    return PhotoHistogram{normalised(red), normalised(green), normalised(blue), normalised(luma)};
}

Async<std::optional<PhotoHistogram>> computeHistogram(Bitmap picture, int bins) {
    auto pixels =
        co_await WorkerPool::shared().run([picture = std::move(picture)] { return workingPixels(picture); });
    // Cancellation is looked at between the two jobs, so a caller that has gone does not start the
    // counting.
    if (!pixels || isCancelled()) {
        co_return std::nullopt;
    }
    co_return co_await WorkerPool::shared().run(
        [pixels = std::move(*pixels), bins] { return histogramOfPixels(pixels, bins); });
}

} // namespace korvane
