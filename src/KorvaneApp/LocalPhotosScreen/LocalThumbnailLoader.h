#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneCore/cache/LRUCache.h"

#include <QImage>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane {

class LocalCatalogService;

// The grid and detail preview images of local photos, one loader per screen shared by its grid,
// tiles and detail view: decoded images by key in a memory cache bounded by their bytes, and the
// keys whose load failed, which are not tried again until the screen empties that set. Two
// requests for one key at once are not joined; the later answer replaces the entry. GUI thread
// only.
class LocalThumbnailLoader {
public:
    using Source = std::function<Async<QImage>(std::string url, int orientation, std::optional<int> width,
                                               std::optional<int> height)>;
    static constexpr std::size_t costLimit = 192u * 1024u * 1024u;

    explicit LocalThumbnailLoader(const std::shared_ptr<LocalCatalogService>& service);
    explicit LocalThumbnailLoader(Source source);

    // The preview address of the photo at the grid size or the detail size.
    static std::string previewURL(const LocalImageSummary& image, bool detail);
    // The cache key: the address, "#" and the photo's orientation, so that a changed file (its
    // address carries its version) and another orientation are entries of their own.
    static std::string key(const LocalImageSummary& image, bool detail);

    // The cached image, without counting as a use.
    const QImage* cached(const std::string& key) const { return cache_.peek(key); }
    bool hasFailed(const std::string& key) const { return failed_.contains(key); }
    void clearFailed() { failed_.clear(); }
    std::size_t cachedCount() const { return cache_.size(); }
    std::size_t cachedCost() const { return cache_.totalCost(); }

    // The image, or none when it failed now or before.
    Async<std::optional<QImage>> thumbnail(LocalImageSummary image, bool detail);
    // Hands `done` the image (a null one when it failed) once loaded, unless the loader has gone
    // by then.
    void load(LocalImageSummary image, bool detail, std::function<void(QImage)> done);

private:
    Source source_;
    LRUCache<std::string, QImage> cache_{costLimit};
    std::set<std::string> failed_;
    Lifetime lifetime_;
};

} // namespace korvane
