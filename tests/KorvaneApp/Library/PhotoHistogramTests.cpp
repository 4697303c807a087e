#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Library/PhotoHistogram.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

Bitmap solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bitmap bitmap{width, height, Bitmap::Layout::rgb, {}};
    for (int i = 0; i < width * height; ++i) {
        bitmap.pixels.insert(bitmap.pixels.end(), {r, g, b});
    }
    return bitmap;
}

TEST(PhotoHistogram, WorksOnASmallCopy) {
    EXPECT_EQ(histogramWorkingSize(4000, 3000), (std::pair{128, 96}));
    EXPECT_EQ(histogramWorkingSize(50, 20), (std::pair{50, 20}));
    EXPECT_EQ(histogramWorkingSize(10000, 10), (std::pair{128, 1}));
    EXPECT_EQ(histogramWorkingSize(0, 0), std::nullopt);
}

TEST(PhotoHistogram, BinsTheChannelsAndTheLuma) {
    TestLoop loop;
    // All black: everything in the first bin of every list.
    const auto black = loop.run(computeHistogram(solid(300, 200, 0, 0, 0), 64));
    ASSERT_TRUE(black);
    for (const auto* list : {&black->red, &black->green, &black->blue, &black->luma}) {
        ASSERT_EQ(list->size(), 64u);
        EXPECT_EQ(list->front(), 1.0);
        for (std::size_t i = 1; i < list->size(); ++i) {
            EXPECT_EQ((*list)[i], 0.0);
        }
    }

    // Pure red: the red values in the last bin, luma at 54 of 256 (bin 13 of 64).
    const auto red = loop.run(computeHistogram(solid(10, 10, 255, 0, 0), 64));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->red.back(), 1.0);
    EXPECT_EQ(red->green.front(), 1.0);
    EXPECT_EQ(red->luma[13], 1.0);

    // Half the pixels each: normalised by the fullest bin of all four lists.
    const std::vector<std::uint8_t> pixels = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const auto mixed = histogramOfPixels(pixels, 4);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->red, (std::vector<double>{1.0, 0, 0, 0.5}));
    EXPECT_EQ(mixed->luma, (std::vector<double>{1.0, 0, 0, 0.5}));
    // One pixel: a top count below 2 divides by 1.
    EXPECT_EQ(histogramOfPixels({9, 9, 9, 0}, 2)->red, (std::vector<double>{1.0, 0}));

    EXPECT_EQ(histogramOfPixels({1, 2, 3}, 4), std::nullopt);
    EXPECT_EQ(histogramOfPixels(pixels, 0), std::nullopt);
    EXPECT_EQ(loop.run(computeHistogram(Bitmap{}, 64)), std::nullopt);
}

} // namespace
