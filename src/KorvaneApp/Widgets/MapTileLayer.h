#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Widgets/MapTiles.h"
#include "KorvaneCore/cache/LRUCache.h"

#include <QImage>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace korvane {

class URLSession;

// The tiles of one template for a map view: loads what the view shows, through a cached GET
// session of its own (the downloaded tiles stay on disk, least recently used out), decodes them off
// the GUI thread and keeps the decoded tiles in memory up to a number of bytes of their pixels.
// What the view no longer shows stops loading, its transfer aborted. A tile the server refused or
// that did not decode (a picture far beyond a tile's size is not even decoded) is not asked for
// again while the layer lives; one the server could not be reached for is asked for again only
// after it left the screen and came back, so neither is fetched in a loop. GUI thread only.
class MapTileLayer {
public:
    // Called on the GUI thread whenever a tile arrived.
    using Changed = std::function<void()>;

    // "Korvane/tiles" in $XDG_CACHE_HOME (an absolute path), else in ~/.cache.
    static std::filesystem::path defaultCacheDirectory();

    MapTileLayer(TileURLTemplate source, std::filesystem::path cacheDirectory, Changed changed);
    MapTileLayer(const MapTileLayer&) = delete;
    MapTileLayer& operator=(const MapTileLayer&) = delete;

    const TileURLTemplate& source() const { return source_; }

    // The tiles on screen now, most wanted first: loads those not held, failed or loading, and
    // cancels every load of a tile not among them.
    void show(const std::vector<TileKey>& wanted);
    // The decoded tile, when held.
    const QImage* image(const TileKey& key);
    // The nearest held tile above the key at most `levels` zooms up, with the part of it that covers
    // the key (in its pixels): a stand-in while the key loads.
    std::optional<std::pair<QImage, QRectF>> standIn(const TileKey& key, int levels = 4);

    std::set<TileKey> loading() const;
    // The bytes of the decoded tiles held.
    std::size_t memoryCost() const;
    bool hasFailed(const TileKey& key) const { return failed_.contains(key) || unreachable_.contains(key); }

    struct State;

private:
    void finished(const TileKey& key, std::optional<QImage> image, bool reached);

    TileURLTemplate source_;
    std::shared_ptr<URLSession> session_;
    Changed changed_;
    LRUCache<TileKey, QImage> images_;
    std::map<TileKey, Task<void>> loads_;
    std::set<TileKey> failed_;
    std::set<TileKey> unreachable_;
    Lifetime lifetime_;
};

} // namespace korvane
