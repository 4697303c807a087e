#include "Imaging/internal/SmallPicture.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A 3 × 2 picture whose every pixel is its own number, one byte a pixel wide in each channel.
Bitmap numbered() {
    Bitmap b{3, 2, Bitmap::Layout::bgraPremultiplied, {}};
    for (std::uint8_t n = 0; n < 6; ++n)
        b.pixels.insert(b.pixels.end(), {n, n, n, 255});
    return b;
}

std::vector<int> numbers(const Bitmap& b) {
    std::vector<int> out;
    for (std::size_t i = 0; i < b.pixels.size(); i += 4)
        out.push_back(b.pixels[i]);
    return out;
}

} // namespace

// The stored picture  0 1 2  as each EXIF orientation asks it shown.
//                     3 4 5
TEST(SmallPicture, UprightFollowsEveryEXIFOrientation) {
    struct Case {
        int orientation;
        int width, height;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
        {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
        {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}}, {0, 3, 2, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const Bitmap shown = smallpicture::upright(numbered(), c.orientation);
        EXPECT_EQ(std::pair(shown.width, shown.height), std::pair(c.width, c.height));
        EXPECT_EQ(numbers(shown), c.shown);
    }
}

TEST(SmallPicture, ShrinksToTheBoxByTheMeanOfWhatEachPixelCovers) {
    // Left half opaque white, right half clear: 160 × 120 into 128 × 96.
    Bitmap halves{160, 120, Bitmap::Layout::bgraPremultiplied, {}};
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::uint8_t v = x < 80 ? 255 : 0;
            halves.pixels.insert(halves.pixels.end(), {v, v, v, v});
        }
    const Bitmap shrunk = smallpicture::shrunkToFit(halves, 128);
    ASSERT_TRUE(shrunk.isWellFormed());
    EXPECT_EQ(std::pair(shrunk.width, shrunk.height), std::pair(128, 96));
    const auto at = [&](int x, int y) { return int(shrunk.pixels[(std::size_t(y) * 128 + x) * 4 + 3]); };
    EXPECT_EQ(at(0, 0), 255);
    EXPECT_EQ(at(63, 50), 255);
    EXPECT_EQ(at(64, 50), 0);
    EXPECT_EQ(at(127, 95), 0);

    // A portrait picture's long side is the box's; one within the box is left as it is.
    Bitmap tall{3, 7, Bitmap::Layout::bgraPremultiplied, std::vector<std::uint8_t>(3 * 7 * 4, 200)};
    const Bitmap tallShrunk = smallpicture::shrunkToFit(tall, 5);
    EXPECT_EQ(std::pair(tallShrunk.width, tallShrunk.height), std::pair(2, 5));
    EXPECT_EQ(tallShrunk.pixels, std::vector<std::uint8_t>(2 * 5 * 4, 200)) << "a flat picture stays flat";
    EXPECT_EQ(smallpicture::shrunkToFit(tall, 7), tall);
}
