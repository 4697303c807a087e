/*
 * Loads preview images of local photos in grid or detail size and remembers the outcome. `load()`
 * runs `thumbnail()` as a task of `lifetime_` and hands the result to a callback. `thumbnail()`
 * looks in `cache_`, then in `failed_`, and only then asks `source_`.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/Widgets/BitmapImage.h"

namespace korvane {

// The source holds the catalog weakly, so the loader does not keep it open. Once locked, the
// catalog stays alive in the coroutine until its preview has arrived.
LocalThumbnailLoader::LocalThumbnailLoader(const std::shared_ptr<LocalCatalogService>& service)
    : LocalThumbnailLoader([weak = std::weak_ptr(service)](std::string url, int orientation,
                                                           std::optional<int> width,
                                                           std::optional<int> height) -> Async<QImage> {
        auto catalog = weak.lock();
        if (!catalog) {
            throw LocalCatalogError("The local catalog is closed");
        }
        const Bitmap bitmap = co_await catalog->previewImage(std::move(url), orientation, width, height);
        // A copy of its own: the bitmap's pixels end with this call.
        co_return imageOfBitmap(bitmap).copy();
    }) {}

LocalThumbnailLoader::LocalThumbnailLoader(Source source)
    : source_(std::move(source)) {}

std::string LocalThumbnailLoader::previewURL(const LocalImageSummary& image, bool detail) {
    std::string url = image.gridPreviewURL();
    if (!detail) {
        return url;
    }
    // "p?size=grid&v=2" becomes "p?size=detail&v=2". A URL without this text comes back unchanged,
    // and grid and detail then share one key.
    const std::string grid = "size=grid";
    for (std::size_t at = url.find(grid); at != std::string::npos; at = url.find(grid, at + 1)) {
        url.replace(at, grid.size(), "size=detail");
    }
    return url;
}

// `thumbnail()` builds the same string from the URL it already has, so a change of form must be
// made in both places.
std::string LocalThumbnailLoader::key(const LocalImageSummary& image, bool detail) {
    return previewURL(image, detail) + "#" + std::to_string(image.orientation);
}

// When `thumbnail()` returns nothing, `done` still runs, with a null QImage.
void LocalThumbnailLoader::load(LocalImageSummary image, bool detail, std::function<void(QImage)> done) {
    lifetime_.spawn([this, image = std::move(image), detail, done = std::move(done)]() -> Async<void> {
        std::optional<QImage> loaded = co_await thumbnail(image, detail);
        done(loaded.value_or(QImage()));
    });
}

Async<std::optional<QImage>> LocalThumbnailLoader::thumbnail(LocalImageSummary image, bool detail) {
    // `cache_` and `failed_` are used without a lock, so calls must come from the GUI thread.
    GuiThread::assertIsolated("LocalThumbnailLoader.thumbnail");
    const std::string url = previewURL(image, detail);
    const std::string entry = url + "#" + std::to_string(image.orientation);
    if (const QImage* hit = cache_.find(entry)) {
        co_return *hit;
    }
    if (failed_.contains(entry)) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        QImage loaded = co_await source_(url, image.orientation, image.width, image.height);
        // Thrown inside the `try`, so an image that is null is remembered in `failed_` like an
        // error of the source.
        if (loaded.isNull()) {
            throw LocalCatalogError("The preview could not be decoded");
        }
        // The cost is in bytes, row padding included: 400 by 300 at 4 bytes a pixel makes 1600 *
        // 300 = 480000.
        const auto cost =
            static_cast<std::size_t>(loaded.bytesPerLine()) * static_cast<std::size_t>(loaded.height());
        cache_.insert(entry, loaded, cost);
        co_return loaded;
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled load is tried again on the next request; any other failure is remembered.
    if (!isCancellation(failure) && !isCancelled()) {
        failed_.insert(entry);
    }
    co_return std::nullopt;
}

} // namespace korvane
