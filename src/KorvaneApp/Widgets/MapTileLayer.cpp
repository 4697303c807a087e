#include "KorvaneApp/Widgets/MapTileLayer.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/CachedGETSession.h"
#include "KorvaneDesktop/DesktopDataPaths.h"
#include "Networking/URLCache.h"
#include "Networking/URLSession.h"

namespace korvane {

namespace {

// Tiles are 256 pixels a side, 512 from servers that make them for dense screens, and drawn no
// larger than that: a larger picture is decoded shrunk to it, and one of more than 2048 × 2048 is
// no tile at all.
constexpr PictureLimits tileLimits{.shownSize = 512, .maxPixels = 2048 * 2048};
// Decoded tiles held in memory, by the bytes of their pixels: 64 MiB, 256 tiles of 256 × 256
// (several screens), a quarter as many of the largest.
constexpr std::size_t decodedTileBytes = 67'108'864;
constexpr std::size_t diskLimit = 268'435'456;
// The longest tile downloaded: a tile of 512 pixels is some hundreds of kilobytes at most; a longer
// answer (an endless one) fails the tile's load instead of filling memory.
constexpr std::uint64_t longestTile = std::uint64_t{4} << 20;

std::optional<QImage> decodeTile(const std::string& bytes) {
    const auto bitmap = ImageFile::orientedPicture(bytes, tileLimits).bitmap;
    if (!bitmap || !bitmap->isWellFormed()) {
        return std::nullopt;
    }
    // A copy that owns its pixels, premultiplied as drawing takes them.
    return imageOfBitmap(*bitmap).copy();
}

} // namespace

std::filesystem::path MapTileLayer::defaultCacheDirectory() {
    return std::filesystem::path(DesktopDataPaths::cacheDirectory()) / "tiles";
}

MapTileLayer::MapTileLayer(TileURLTemplate source, std::filesystem::path cacheDirectory, Changed changed)
    : source_(std::move(source))
    , session_(CachedGETSession{.directory = std::move(cacheDirectory),
                                .memoryCapacity = 8'388'608,
                                .diskCapacity = diskLimit,
                                .maximumAnswerSize = longestTile}
                   .make())
    , changed_(std::move(changed))
    , images_(decodedTileBytes) {}

void MapTileLayer::show(const std::vector<TileKey>& wanted) {
    GuiThread::assertIsolated("MapTileLayer");
    const std::set<TileKey> keep(wanted.begin(), wanted.end());
    // A tile that failed on the way is tried again once it has left the screen and come back.
    std::erase_if(unreachable_, [&](const TileKey& key) { return !keep.contains(key); });
    for (auto it = loads_.begin(); it != loads_.end();) {
        if (keep.contains(it->first)) {
            ++it;
            continue;
        }
        it->second.cancel();
        it = loads_.erase(it);
    }
    for (const TileKey& key : wanted) {
        if (loads_.contains(key) || failed_.contains(key) || unreachable_.contains(key) ||
            images_.peek(key)) {
            continue;
        }
        loads_.emplace(
            key, lifetime_.spawn([this, key, session = session_, url = source_.url(key)]() -> Async<void> {
                std::optional<QImage> image;
                bool reached = true;
                try {
                    URLSession::Loaded loaded = co_await session->load(url, {.keepInCache = false});
                    if (loaded.answer.head.isSuccess()) {
                        // Kept for the next start only once it decoded, however the
                        // load ends: bytes that are no tile are fetched anew.
                        image = co_await WorkerPool::shared().run([answer = std::move(loaded.answer),
                                                                   fromCache = loaded.fromCache,
                                                                   cache = session->cache(), url] {
                            std::optional<QImage> tile = decodeTile(answer.body);
                            if (tile && !fromCache) {
                                cache->store(url, answer);
                            } else if (!tile && fromCache) {
                                cache->remove(url);
                            }
                            return tile;
                        });
                    }
                } catch (const CancellationError&) {
                    throw;
                } catch (...) {
                    // The background shows there for now.
                    reached = false;
                }
                if (isCancelled()) {
                    co_return;
                }
                finished(key, std::move(image), reached);
            }));
    }
}

void MapTileLayer::finished(const TileKey& key, std::optional<QImage> image, bool reached) {
    loads_.erase(key);
    if (image) {
        const auto cost = static_cast<std::size_t>(image->sizeInBytes());
        images_.insert(key, std::move(*image), cost);
    } else if (reached) {
        failed_.insert(key);
    } else {
        unreachable_.insert(key);
    }
    if (changed_) {
        changed_();
    }
}

const QImage* MapTileLayer::image(const TileKey& key) {
    return images_.find(key);
}

std::optional<std::pair<QImage, QRectF>> MapTileLayer::standIn(const TileKey& key, int levels) {
    TileKey child = key;
    double left = 0, top = 0, side = 1; // the key's part of its ancestor, in the ancestor's units
    for (int level = 0; level < levels; ++level) {
        auto parent = child.parent();
        if (!parent) {
            return std::nullopt;
        }
        side /= 2;
        left = left / 2 + (child.x % 2) * 0.5;
        top = top / 2 + (child.y % 2) * 0.5;
        child = *parent;
        if (const QImage* image = images_.peek(child)) {
            return std::pair{*image, QRectF(left * image->width(), top * image->height(),
                                            side * image->width(), side * image->height())};
        }
    }
    return std::nullopt;
}

std::size_t MapTileLayer::memoryCost() const {
    return images_.totalCost();
}

std::set<TileKey> MapTileLayer::loading() const {
    std::set<TileKey> keys;
    for (const auto& [key, load] : loads_) {
        keys.insert(key);
    }
    return keys;
}

} // namespace korvane
