/*
 * Looks up pictures and colours by BlurHash text and calls the injected decoder only on a miss.
 * The bitmaps live in a map with a deque beside it that records insertion order for eviction,
 * while the colours sit in an unbounded map of their own. The two free functions at the end go
 * through the shared instance.
 */
#include "KorvaneApp/Widgets/ImagePlaceholders.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneClients/media/BlurHashDecoder.h"

#include <algorithm>

namespace korvane {

ImagePlaceholders& ImagePlaceholders::shared() {
    // Allocated once and never deleted, so no destructor runs for it at exit.
    static auto* placeholders =
        new ImagePlaceholders([](std::string_view hash, int width, int height, float punch) {
            return BlurHashDecoder::image(hash, width, height, punch);
        });
    return *placeholders;
}

ImagePlaceholders::ImagePlaceholders(Decoder decoder)
    : decoder_(std::move(decoder)) {}

std::shared_ptr<const Bitmap> ImagePlaceholders::blurredImage(const std::string& blurhash) {
    GuiThread::assertIsolated("ImagePlaceholders");
    if (auto found = blurred_.find(blurhash); found != blurred_.end()) {
        return found->second;
    }
    auto decoded = decoder_(blurhash, blurredSide, blurredSide, 1);
    // A failed decode is not remembered here, so the same text is decoded again on the next call.
    if (!decoded) {
        return nullptr;
    }
    // Makes room before inserting: at 500 entries the oldest 100 go, leaving 400, and the new one
    // makes 401.
    if (blurred_.size() >= blurredLimit) {
        std::size_t dropped = std::min(blurredDropped, insertionOrder_.size());
        for (std::size_t i = 0; i < dropped; ++i) {
            blurred_.erase(insertionOrder_[i]);
        }
        insertionOrder_.erase(insertionOrder_.begin(),
                              insertionOrder_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    auto image = std::make_shared<const Bitmap>(std::move(*decoded));
    blurred_[blurhash] = image;
    // Reached only on a miss, so a text stands in the deque once and the deque matches the map's
    // keys.
    insertionOrder_.push_back(blurhash);
    return image;
}

std::optional<PlaceholderColor> ImagePlaceholders::averageColor(const std::string& blurhash) {
    GuiThread::assertIsolated("ImagePlaceholders");
    if (auto found = colors_.find(blurhash); found != colors_.end()) {
        return found->second;
    }
    std::optional<PlaceholderColor> color;
    // Decoding to a single pixel gives the average; the size check guards the three channel reads.
    if (auto pixel = decoder_(blurhash, 1, 1, 1); pixel && pixel->pixels.size() >= 3) {
        color = PlaceholderColor{pixel->pixels[0], pixel->pixels[1], pixel->pixels[2]};
    }
    colors_[blurhash] = color;
    return color;
}

std::shared_ptr<const Bitmap> cachedBlurHashImage(const std::string& blurhash) {
    return ImagePlaceholders::shared().blurredImage(blurhash);
}

std::optional<PlaceholderColor> cachedAverageColor(const std::string& blurhash) {
    return ImagePlaceholders::shared().averageColor(blurhash);
}

} // namespace korvane
