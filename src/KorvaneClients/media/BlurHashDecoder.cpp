/*
 * Decodes a BlurHash by reading its base-83 digits back into cosine coefficients and summing them
 * for every pixel. The first character gives the component grid, the second the scale of the
 * detail, the next four the average colour, and each later pair one further component. The digit
 * table comes from BlurHashEncoder's alphabet and the colour arithmetic from BlurHashMath, so both
 * directions must change together.
 */
#include "KorvaneClients/media/BlurHashDecoder.h"

#include "KorvaneClients/media/BlurHashEncoder.h"
#include "KorvaneClients/media/BlurHashMath.h"
#include "Text/Text.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace korvane {

namespace {

using Colour = std::array<float, 3>;
using namespace BlurHashMath;

// The longest hash there is: 9 × 9 components.
constexpr std::size_t longestHash = 4 + 2 * 81;

// Reads base-83 digits, most significant first: "1H" is 1 * 83 + 17 = 100. The caller must have
// checked that the range lies within the characters.
int value(const std::vector<std::string_view>& characters, std::size_t from, std::size_t count) {
    int v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        v = v * 83 + BlurHashDecoder::digit(characters[i]);
    }
    return v;
}

} // namespace

int BlurHashDecoder::digit(std::string_view character) {
    // Built once, on first use. The transparent comparator lets a string_view be looked up without
    // making a string.
    static const std::map<std::string, int, std::less<>> table = [] {
        std::map<std::string, int, std::less<>> out;
        const auto& alphabet = BlurHashEncoder::alphabet();
        for (std::size_t i = 0; i < alphabet.size(); ++i) {
            out.emplace(alphabet[i], static_cast<int>(i));
        }
        return out;
    }();
    auto found = table.find(character);
    return found == table.end() ? 0 : found->second;
}

std::optional<Bitmap> BlurHashDecoder::image(std::string_view hash, int width, int height, float punch) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Characters as a reader sees them; a text longer than any hash is refused without being
    // split further.
    std::vector<std::string_view> characters;
    // The loop stops at 167 characters, one more than the longest hash, which is enough for the
    // length check below to refuse the text.
    for (std::string_view rest = hash; !rest.empty() && characters.size() <= longestHash;) {
        std::string_view one = Text::graphemePrefix(rest, 1);
        characters.push_back(one);
        rest.remove_prefix(one.size());
    }
    // A single component needs 4 + 2 * 1 = 6 characters; this check also makes reading the first
    // one valid.
    if (characters.size() < 6) {
        return std::nullopt;
    }
    const int flag = digit(characters[0]);
    // The flag L has the value 21: 21 / 9 + 1 = 3 rows and 21 % 9 + 1 = 4 columns, so the hash
    // must have 4 + 2 * 12 = 28 characters.
    const int numY = flag / 9 + 1;
    const int numX = flag % 9 + 1;
    if (characters.size() != static_cast<std::size_t>(4 + 2 * numX * numY)) {
        return std::nullopt;
    }

    // The digit runs from 0 to 82, giving a scale of 1/166 to 0.5 before punch. Punch strengthens
    // the detail only; the average colour is left alone.
    const float maximumValue = static_cast<float>(digit(characters[1]) + 1) / 166.0f * punch;
    std::vector<Colour> colours;
    const int dc = value(characters, 2, 4);
    colours.push_back({sRGBToLinear(dc >> 16), sRGBToLinear((dc >> 8) & 255), sRGBToLinear(dc & 255)});
    for (int k = 1; k < numX * numY; ++k) {
        const int ac = value(characters, static_cast<std::size_t>(2 * k + 4), 2);
        auto channel = [&](int quantised) {
            // Undoes the encoder's signed square root: 9 gives zero, 18 gives plus maximumValue
            // and 0 gives minus maximumValue.
            return signPow((static_cast<float>(quantised) - 9.0f) / 9.0f, 2.0f) * maximumValue;
        };
        colours.push_back({channel(ac / 361), channel((ac / 19) % 19), channel(ac % 19)});
    }

    Bitmap bitmap{width, height, Bitmap::Layout::rgba, {}};
    bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            Colour sum{0, 0, 0};
            for (int y = 0; y < numY; ++y) {
                for (int x = 0; x < numX; ++x) {
                    // For x = y = 0 both cosines are 1, so the average colour reaches every pixel
                    // unchanged.
                    const float basis = std::cos(pi * static_cast<float>(px) * static_cast<float>(x) /
                                                 static_cast<float>(width)) *
                                        std::cos(pi * static_cast<float>(py) * static_cast<float>(y) /
                                                 static_cast<float>(height));
                    const Colour& c = colours[static_cast<std::size_t>(x + y * numX)];
                    sum[0] += c[0] * basis;
                    sum[1] += c[1] * basis;
                    sum[2] += c[2] * basis;
                }
            }
            std::uint8_t* p = &bitmap.pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                                              static_cast<std::size_t>(px)) *
                                             4];
            // The sum may leave the range 0 to 1; linearTosRGB clamps it, so the result fits a
            // byte.
            p[0] = static_cast<std::uint8_t>(linearTosRGB(sum[0]));
            p[1] = static_cast<std::uint8_t>(linearTosRGB(sum[1]));
            p[2] = static_cast<std::uint8_t>(linearTosRGB(sum[2]));
            p[3] = 255;
        }
    }
    return bitmap;
}

} // namespace korvane
