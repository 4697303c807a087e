#pragma once

#include "Imaging/Bitmap.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// An opaque sRGB colour.
struct PlaceholderColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const PlaceholderColor&) const = default;
};

// What a picture shows while it loads, made once per BlurHash text because the same pictures come
// back again and again while the user scrolls: a 32 × 32 blurred bitmap, of which at most 500 are
// kept (when full, the 100 inserted first go at once, whatever was read since), and the
// average colour, kept for the life of the process, a text that does not decode included. Keys
// are the texts exactly as given. GUI thread only.
class ImagePlaceholders {
public:
    using Decoder =
        std::function<std::optional<Bitmap>(std::string_view hash, int width, int height, float punch)>;

    static constexpr std::size_t blurredLimit = 500;
    static constexpr std::size_t blurredDropped = 100;
    static constexpr int blurredSide = 32;

    // The process's caches over the BlurHash decoder.
    static ImagePlaceholders& shared();
    explicit ImagePlaceholders(Decoder decoder);

    std::shared_ptr<const Bitmap> blurredImage(const std::string& blurhash);
    std::optional<PlaceholderColor> averageColor(const std::string& blurhash);

    bool holdsBlurredImage(const std::string& blurhash) const { return blurred_.count(blurhash) > 0; }
    std::size_t blurredCount() const { return blurred_.size(); }

private:
    Decoder decoder_;
    std::map<std::string, std::shared_ptr<const Bitmap>> blurred_;
    std::deque<std::string> insertionOrder_;
    std::map<std::string, std::optional<PlaceholderColor>> colors_;
};

std::shared_ptr<const Bitmap> cachedBlurHashImage(const std::string& blurhash);
std::optional<PlaceholderColor> cachedAverageColor(const std::string& blurhash);

} // namespace korvane
