/*
 * Runs the thumbnail loader with a load function the test supplies, and checks what it caches,
 * what it remembers as failed and what it evicts. In the fixture that function records each call
 * in a list and then asks the catalog service, so the list's size tells a real load from an answer
 * the loader already had. The cancellation and size tests build loaders of their own with made-up
 * images, because they need control over timing and bytes. The last test goes through the grid's
 * tile functions, which share the fixture's loader and read the catalog's revision.
 */
#include "Concurrency/Task.h"
#include "KorvaneApp/LocalPhotosScreen/LocalDetailTesting.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailAndPreview.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Widgets/BitmapImage.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The loader over the real catalog's previews, counting what it asks the catalog.
struct LocalThumbnailLoaderTest : korvane::testing::LocalCatalogFixture {
    // One "url#orientation" entry for each call that reaches the load function. Cache hits and
    // remembered failures add nothing, which is what the size checks below rely on.
    std::vector<std::string> asked;
    std::shared_ptr<LocalThumbnailLoader> loader;

    void SetUp() override {
        LocalCatalogFixture::SetUp();
        loader = std::make_shared<LocalThumbnailLoader>([this](std::string url, int orientation,
                                                               std::optional<int> w,
                                                               std::optional<int> h) -> Async<QImage> {
            // Recorded before the first await, so a load that then fails is counted too.
            asked.push_back(url + "#" + std::to_string(orientation));
            const Bitmap bitmap = co_await service->previewImage(url, orientation, w, h);
            // copy() gives the image pixels of its own, so the answer does not depend on the local
            // bitmap, which ends with this coroutine.
            co_return imageOfBitmap(bitmap).copy();
        });
    }
    std::optional<QImage> thumbnail(const LocalImageSummary& image, bool detail) {
        return loop.run(loader->thumbnail(image, detail));
    }
};

TEST_F(LocalThumbnailLoaderTest, GridDetailAndAnotherOrientationAreThreeEntries) {
    addFolder(1);
    LocalImageSummary photo = image("IMG_1000.jpg");
    const auto grid = thumbnail(photo, false);
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->isNull());
    const auto detail = thumbnail(photo, true);
    ASSERT_TRUE(detail);
    EXPECT_EQ(loader->cachedCount(), 2u);
    EXPECT_NE(LocalThumbnailLoader::key(photo, false), LocalThumbnailLoader::key(photo, true));
    EXPECT_NE(LocalThumbnailLoader::key(photo, true).find("size=detail"), std::string::npos);

    LocalImageSummary turned = photo;
    // Only the orientation changes while the url stays the same, so the third entry proves that
    // orientation is part of the key.
    turned.orientation = 6;
    const auto sideways = thumbnail(turned, false);
    ASSERT_TRUE(sideways);
    EXPECT_EQ(loader->cachedCount(), 3u);
    EXPECT_EQ(sideways->width(), grid->height()) << "the catalog turned it upright";
    EXPECT_EQ(asked.size(), 3u);

    // Hits come from the cache.
    EXPECT_TRUE(thumbnail(photo, false));
    EXPECT_TRUE(thumbnail(photo, true));
    EXPECT_EQ(asked.size(), 3u);
    std::size_t cost = 0;
    for (const auto& key : {LocalThumbnailLoader::key(photo, false), LocalThumbnailLoader::key(photo, true),
                            LocalThumbnailLoader::key(turned, false)}) {
        // An entry costs its stored bytes, row stride times height, so any padding at the end of a
        // row counts as well.
        cost += static_cast<std::size_t>(loader->cached(key)->bytesPerLine() * loader->cached(key)->height());
    }
    EXPECT_EQ(loader->cachedCost(), cost);
}

TEST_F(LocalThumbnailLoaderTest, AFailedLoadIsNotRetriedUntilTheFailedSetIsEmptied) {
    addFolder(0, {"broken.jpg"});
    const LocalImageSummary broken = image("broken.jpg");
    EXPECT_FALSE(thumbnail(broken, false));
    EXPECT_TRUE(loader->hasFailed(LocalThumbnailLoader::key(broken, false)));
    EXPECT_FALSE(thumbnail(broken, false));
    EXPECT_EQ(asked.size(), 1u) << "not asked again";
    // Another size is another key, tried once.
    EXPECT_FALSE(thumbnail(broken, true));
    EXPECT_EQ(asked.size(), 2u);

    loader->clearFailed();
    EXPECT_FALSE(thumbnail(broken, false));
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(LocalThumbnailLoaderTest, ACancelledLoadIsNotRemembered) {
    addFolder(1);
    const LocalImageSummary photo = image("IMG_1000.jpg");
    LocalThumbnailLoader slow(
        [this](std::string, int, std::optional<int>, std::optional<int>) -> Async<QImage> {
            co_await clock.sleep(std::chrono::seconds(1));
            co_return QImage(4, 4, QImage::Format_ARGB32);
        });
    auto task = spawn(
        loop, [&]() -> Async<std::optional<QImage>> { co_return co_await slow.thumbnail(photo, false); });
    // Waits until the load is asleep inside the load function; cancelling earlier could end the
    // task before the loader had anything in flight.
    loop.runUntil([&] { return clock.sleeperCount() > 0; }, std::chrono::seconds(2));
    task.cancel();
    EXPECT_FALSE(loop.run(task));
    // A cancelled load leaves neither a failure nor an image, so the same photo can be asked for
    // again later.
    EXPECT_FALSE(slow.hasFailed(LocalThumbnailLoader::key(photo, false)));
    EXPECT_EQ(slow.cachedCount(), 0u);
}

TEST_F(LocalThumbnailLoaderTest, TheCacheIsBoundByBytes) {
    // 201326592 is 192 MiB, exactly three of the images below.
    EXPECT_EQ(LocalThumbnailLoader::costLimit, 201326592u);
    // Four images of 64 MiB each: the first goes when the fourth arrives.
    LocalThumbnailLoader big([](std::string, int, std::optional<int>, std::optional<int>) -> Async<QImage> {
        // 4096 × 4096 pixels at 4 bytes each is 67108864 bytes, or 64 MiB. The pixels are never
        // filled in because only the size matters here.
        co_return QImage(4096, 4096, QImage::Format_ARGB32);
    });
    std::vector<LocalImageSummary> photos;
    for (int i = 0; i < 4; ++i) {
        LocalImageSummary photo;
        // The photos differ only in their id, which is enough to give each its own key.
        photo.id = "p" + std::to_string(i);
        photos.push_back(photo);
        loop.run(big.thumbnail(photo, false));
    }
    // Three images fill the limit exactly and stay, so reaching the limit evicts nothing; the
    // fourth would make 256 MiB and pushes out the oldest.
    EXPECT_EQ(big.cachedCount(), 3u);
    EXPECT_FALSE(big.cached(LocalThumbnailLoader::key(photos[0], false)));
    EXPECT_EQ(big.cachedCost(), 3u * 64u * 1024u * 1024u);
}

} // namespace

namespace {

// The grid's tiles through the loader: a failed preview is asked for again only once the
// catalog's revision has moved on.
TEST_F(LocalThumbnailLoaderTest, TheTilesTryAFailedPreviewAgainAfterARevision) {
    addFolder(0, {"broken.jpg"});
    const LocalImageSummary broken = image("broken.jpg");
    LocalTileImages tiles = localTileImages(loader, service);
    std::optional<QImage> answer;
    tiles.load(broken, [&](QImage image) { answer = std::move(image); });
    loop.runUntil([&] { return answer.has_value(); }, std::chrono::seconds(5));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isNull());
    EXPECT_TRUE(tiles.failed(broken));
    // Asked twice on purpose: the query must not use up the failure it reports.
    EXPECT_TRUE(tiles.failed(broken)) << "the same revision keeps it failed";

    // Taken before the scan, because the scan is what moves the revision on.
    const auto before = service->revision();
    loop.run(service->scanFolder(folderId));
    loop.runUntil([&] { return service->revision() != before; }, std::chrono::seconds(5));
    ASSERT_NE(service->revision(), before);
    EXPECT_FALSE(tiles.failed(broken));
    // The failure is forgotten, but nothing was loaded by asking; a new load needs another call to
    // load.
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
