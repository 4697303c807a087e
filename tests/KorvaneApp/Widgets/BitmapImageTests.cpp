/*
 * Checks that imageOfBitmap reads each pixel layout correctly and wraps the bitmap's own memory,
 * using 2 by 2 bitmaps with one coloured pixel.
 */
#include "KorvaneApp/Widgets/BitmapImage.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(BitmapImage, EachLayoutShowsItsColoursWithoutACopy) {
    struct Case {
        Bitmap::Layout layout;
        std::vector<std::uint8_t> secondPixel; // after a black first pixel
        QColor expected;
    };
    const std::vector<Case> cases{
        {Bitmap::Layout::rgb, {0xC8, 0x34, 0x1F}, QColor(0xC8, 0x34, 0x1F)},
        {Bitmap::Layout::rgba, {0xC8, 0x34, 0x1F, 0x80}, QColor(0xC8, 0x34, 0x1F, 0x80)},
        // Premultiplied: half-transparent red is stored as blue 0, green 0, red 0x80.
        {Bitmap::Layout::bgraPremultiplied, {0x00, 0x00, 0x80, 0x80}, QColor(0xFF, 0x00, 0x00, 0x80)},
    };
    for (const auto& c : cases) {
        Bitmap bitmap{.width = 2, .height = 2, .layout = c.layout};
        const auto perPixel = static_cast<std::size_t>(Bitmap::bytesPerPixel(c.layout));
        bitmap.pixels.assign(4 * perPixel, 0);
        // Overwrites the pixel at (1, 0), which begins one pixel into the buffer: byte 3 for rgb,
        // byte 4 for the layouts with alpha.
        std::copy(c.secondPixel.begin(), c.secondPixel.end(),
                  bitmap.pixels.begin() + static_cast<long>(perPixel));
        const QImage image = imageOfBitmap(bitmap);
        ASSERT_EQ(image.size(), QSize(2, 2));
        // Equal addresses mean that the bitmap has to outlive the image.
        EXPECT_EQ(image.constBits(), bitmap.pixels.data()) << "the image refers to the bitmap's pixels";
        const QColor shown = image.pixelColor(1, 0);
        EXPECT_NEAR(shown.red(), c.expected.red(), 2) << static_cast<int>(c.layout);
        EXPECT_EQ(shown.green(), c.expected.green());
        EXPECT_EQ(shown.blue(), c.expected.blue());
        EXPECT_EQ(shown.alpha(), c.expected.alpha());
        // QColor::rgb() reports an opaque colour, so the zero bytes compare equal to black even
        // where their alpha is 0.
        EXPECT_EQ(image.pixelColor(0, 1).rgb(), QColor(Qt::black).rgb()) << "rows follow without padding";
    }
}
