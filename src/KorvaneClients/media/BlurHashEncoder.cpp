/*
 * Encodes a picture as a BlurHash: it is drawn at the wanted size, turned into linear light,
 * projected on a grid of cosine components, and the quantised results are written as base-83
 * digits. Component 0 is the average colour; the others hold detail, scaled by a shared maximum
 * that is written ahead of them. encodeData starts from file bytes and passes an upright thumbnail
 * to encode. BlurHashDecoder reads the same layout with the same alphabet.
 */
#include "KorvaneClients/media/BlurHashEncoder.h"

#include "Imaging/ImageFile.h"
#include "KorvaneClients/media/BlurHashMath.h"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

using Colour = std::array<float, 3>;
using namespace BlurHashMath;

// A character's position is its digit value, so A is 10 and ~ is 82. Reordering them would change
// the meaning of every existing hash.
constexpr std::string_view digits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";

} // namespace

const std::vector<std::string>& BlurHashEncoder::alphabet() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> out;
        for (char c : digits) {
            out.emplace_back(1, c);
        }
        return out;
    }();
    return table;
}

// Starts at the divisor 83^(count - 1) and lowers it digit by digit: 100 with count 2 gives 100 /
// 83 = 1, then 100 % 83 = 17, hence "1H". A value too large for count loses its leading digits.
std::string BlurHashEncoder::base83(int value, int count) {
    std::string out;
    int divisor = 1;
    for (int i = 1; i < count; ++i) {
        divisor *= 83;
    }
    for (int i = 1; i <= count; ++i) {
        out += alphabet()[static_cast<std::size_t>((value / divisor) % 83)];
        divisor /= 83;
    }
    return out;
}

std::optional<std::string> BlurHashEncoder::encode(const Bitmap& image, std::optional<int> width,
                                                   std::optional<int> height, int numX, int numY) {
    const int w = width.value_or(image.width);
    const int h = height.value_or(image.height);
    if (w < 1 || h < 1 || numX < 1 || numX > 9 || numY < 1 || numY > 9) {
        return std::nullopt;
    }
    std::optional<Bitmap> drawn = ImageFile::drawn(image, w, h);
    if (!drawn) {
        return std::nullopt;
    }

    // Blue, green, red and alpha per pixel; premultiplied, so transparent parts count as black.
    std::array<float, 256> linear{};
    // A byte has just 256 values, so the costly power function runs once for each instead of three
    // times per pixel.
    for (int c = 0; c < 256; ++c) {
        linear[static_cast<std::size_t>(c)] = sRGBToLinear(c);
    }
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<Colour> values(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &drawn->pixels[i * 4];
        // The bytes are reordered here; from this point on a Colour is red, green, blue.
        values[i] = {linear[p[2]], linear[p[1]], linear[p[0]]};
    }

    std::vector<Colour> factors;
    std::vector<float> across(static_cast<std::size_t>(w));
    std::vector<float> down(static_cast<std::size_t>(h));
    const float scale = static_cast<float>(w) * static_cast<float>(h);
    // x runs fastest, so component (x, y) lands at x + y * numX, the index the decoder uses, and
    // the average colour comes first.
    for (int y = 0; y < numY; ++y) {
        for (int x = 0; x < numX; ++x) {
            for (int px = 0; px < w; ++px) {
                // The basis is a product of one horizontal and one vertical cosine, so computing
                // each axis beforehand keeps cosines out of the pixel loop.
                across[static_cast<std::size_t>(px)] =
                    std::cos(pi * static_cast<float>(x) * static_cast<float>(px) / static_cast<float>(w));
            }
            for (int py = 0; py < h; ++py) {
                down[static_cast<std::size_t>(py)] =
                    std::cos(pi * static_cast<float>(y) * static_cast<float>(py) / static_cast<float>(h));
            }
            Colour sum{0, 0, 0};
            for (int py = 0; py < h; ++py) {
                for (int px = 0; px < w; ++px) {
                    const float basis =
                        across[static_cast<std::size_t>(px)] * down[static_cast<std::size_t>(py)];
                    const Colour& v = values[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) +
                                             static_cast<std::size_t>(px)];
                    sum[0] += basis * v[0];
                    sum[1] += basis * v[1];
                    sum[2] += basis * v[2];
                }
            }
            // The first component's basis is 1 everywhere, so dividing by the pixel count gives
            // the mean; the others are doubled.
            const float normalisation = (x == 0 && y == 0) ? 1.0f : 2.0f;
            const float factor = normalisation / scale;
            factors.push_back({sum[0] * factor, sum[1] * factor, sum[2] * factor});
        }
    }

    // A 4 × 3 grid gives 3 + 2 * 9 = 21, the digit L.
    std::string hash = base83((numX - 1) + (numY - 1) * 9, 1);
    float maximumValue = 1;
    if (factors.size() > 1) {
        float actualMaximum = 0;
        for (std::size_t i = 1; i < factors.size(); ++i) {
            for (float channel : factors[i]) {
                actualMaximum = std::max(actualMaximum, std::abs(channel));
            }
        }
        const int quantised =
            static_cast<int>(std::max(0.0f, std::min(82.0f, std::floor(actualMaximum * 166.0f - 0.5f))));
        // Detail is divided by the maximum as the decoder will read it, not by the exact one. An
        // actual maximum of 0.25 is stored as 41 and read as 42 / 166, about 0.253.
        maximumValue = static_cast<float>(quantised + 1) / 166.0f;
        hash += base83(quantised, 1);
    } else {
        hash += base83(0, 1);
    }

    const Colour& dc = factors[0];
    // Three bytes make at most 16777215, which fits in four digits, as 83^4 is 47458321.
    hash += base83((linearTosRGB(dc[0]) << 16) + (linearTosRGB(dc[1]) << 8) + linearTosRGB(dc[2]), 4);
    for (std::size_t i = 1; i < factors.size(); ++i) {
        auto quantise = [&](float channel) {
            // The square root gives small values finer steps. Zero becomes 9, plus the maximum 18
            // and minus the maximum 0; the clamp catches channels beyond the stored maximum.
            return static_cast<int>(std::max(
                0.0f, std::min(18.0f, std::floor(signPow(channel / maximumValue, 0.5f) * 9.0f + 9.5f))));
        };
        // Three values of 0 to 18 pack into at most 6858, below 83^2 = 6889, hence two digits.
        hash += base83(
            quantise(factors[i][0]) * 19 * 19 + quantise(factors[i][1]) * 19 + quantise(factors[i][2]), 2);
    }
    return hash;
}

std::optional<std::string> BlurHashEncoder::encodeData(std::string_view bytes, int maxPixelSize) {
    std::optional<Bitmap> thumbnail = ImageFile::orientedThumbnail(bytes, maxPixelSize);
    if (!thumbnail) {
        return std::nullopt;
    }
    return encode(*thumbnail, std::nullopt, std::nullopt, 4, 3);
}

} // namespace korvane
