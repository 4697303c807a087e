/*
 * Pins how a picture is reduced to fit a square box: size, pixel values and the case where nothing
 * needs shrinking. Both pictures are built in memory, so each expected pixel can be worked out by
 * hand.
 */
#include "Imaging/internal/SmallPicture.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(SmallPicture, ShrinksToTheBoxByTheMeanOfWhatEachPixelCovers) {
    // Left half opaque white, right half clear: 160 × 120 into 128 × 96.
    Bitmap halves{160, 120, Bitmap::Layout::bgraPremultiplied, {}};
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const std::uint8_t v = x < 80 ? 255 : 0;
            halves.pixels.insert(halves.pixels.end(), {v, v, v, v});
        }
    }
    // The scale is 128 / 160 = 0.8, so each result pixel covers 1.25 source columns. Column 63
    // covers 78.75 to 80, all opaque, and column 64 starts at 80, all clear, so no pixel mixes the
    // halves.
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
    // The width is 3 × 5 / 7 = 2.14, which becomes 2.
    const Bitmap tallShrunk = smallpicture::shrunkToFit(tall, 5);
    EXPECT_EQ(std::pair(tallShrunk.width, tallShrunk.height), std::pair(2, 5));
    EXPECT_EQ(tallShrunk.pixels, std::vector<std::uint8_t>(2 * 5 * 4, 200)) << "a flat picture stays flat";
    EXPECT_EQ(smallpicture::shrunkToFit(tall, 7), tall);
}
