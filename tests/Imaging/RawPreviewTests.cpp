#include "Imaging/RawPreview.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::testing::TemporaryDirectory;

namespace {

// Blue, green, red and alpha of a premultiplied pixel.
const std::uint8_t* at(const Bitmap& bitmap, int x, int y) {
    return &bitmap.pixels[(static_cast<std::size_t>(y) * bitmap.width + x) * 4];
}

} // namespace

TEST(RawPreview, TheEmbeddedPreviewComesOutUprightAndFitted) {
    TemporaryDirectory folder;
    // Red on the left, blue on the right, as the camera saw it before the tag turns it.
    const std::string jpeg = korvane::testing::makeHalvesJPEG(folder.path(), "preview.jpg", 320, 240);
    struct Case {
        int orientation;
        int width, height;
        std::pair<int, int> red, blue; // where each half shows once upright
    };
    const std::vector<Case> cases{
        {1, 128, 96, {20, 48}, {108, 48}},
        {6, 96, 128, {48, 20}, {48, 108}}, // a quarter clockwise: the left half on top
        {8, 96, 128, {48, 108}, {48, 20}},
        {3, 128, 96, {108, 48}, {20, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string dng = korvane::testing::makeDNG(
            folder.path(), "shot" + std::to_string(c.orientation) + ".dng", jpeg, c.orientation);
        auto preview = RawPreview::embeddedPreview(dng, 128);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->layout, Bitmap::Layout::bgraPremultiplied);
        EXPECT_EQ(preview->width, c.width);
        EXPECT_EQ(preview->height, c.height);
        EXPECT_GT(at(*preview, c.red.first, c.red.second)[2], 200);
        EXPECT_GT(at(*preview, c.blue.first, c.blue.second)[0], 200);
    }
}

TEST(RawPreview, FilesWithoutAPreviewGiveNothing) {
    TemporaryDirectory folder;
    const std::string jpeg = korvane::testing::makeHalvesJPEG(folder.path(), "plain.jpg", 64, 32);
    EXPECT_FALSE(RawPreview::embeddedPreview(jpeg, 128));
    EXPECT_FALSE(RawPreview::embeddedPreview(folder / "missing.dng", 128));
    const std::string dng = korvane::testing::makeDNG(folder.path(), "shot.dng", jpeg, 1);
    EXPECT_FALSE(RawPreview::embeddedPreview(dng, 0));
}
