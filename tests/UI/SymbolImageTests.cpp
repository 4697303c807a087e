/*
 * Renders symbols to images and judges them by their pixels: that a tint colours the ink, that a
 * heavier weight covers more, and that white ink in a filled symbol becomes transparent.
 * coveredPixels turns a rendering into a number the tests can compare.
 */
#include "UI/SymbolImage.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Counts pixels more than half opaque (alpha 129 and up), so faint edge pixels do not count as
// ink.
int coveredPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += qAlpha(image.pixel(x, y)) > 128;
        }
    }
    return n;
}

} // namespace

TEST(SymbolImage, KnownNamesAreTintableTemplatesAndUnknownNamesGiveNoImage) {
    EXPECT_FALSE(SymbolImage::named("no.such.symbol"));
    EXPECT_FALSE(SymbolImage::named(""));

    auto chevron = SymbolImage::named("chevron.down", 10);
    ASSERT_TRUE(chevron);
    EXPECT_TRUE(chevron->isTemplate());
    EXPECT_EQ(chevron->size(), QSizeF(12, 12));
    EXPECT_FALSE(chevron->accessibilityDescription().empty());

    QImage tinted = chevron->render(4, QColor(0x57, 0x53, 0xD4));
    ASSERT_GT(coveredPixels(tinted), 0);
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            QColor c = QColor::fromRgba(tinted.pixel(x, y));
            // Partly transparent edge pixels are skipped, as their colour may be rounded when
            // stored with the alpha multiplied in.
            if (c.alpha() == 255) {
                EXPECT_EQ(c.rgb(), QColor(0x57, 0x53, 0xD4).rgb());
            }
        }
    }
}

TEST(SymbolImage, EverySymbolDrawsSomethingAndWeightThickensIt) {
    for (const std::string& name : SymbolImage::names()) {
        auto image = SymbolImage::named(name, 20);
        ASSERT_TRUE(image) << name;
        EXPECT_GT(coveredPixels(image->render(2)), 20) << name;
    }
    auto light = SymbolImage::named("plus", 20, FontWeight::light())->render(2);
    auto bold = SymbolImage::named("plus", 20, FontWeight::bold())->render(2);
    EXPECT_GT(coveredPixels(bold), coveredPixels(light));
}

TEST(SymbolImage, WhiteInkInAFilledSymbolIsAHoleInTheTemplate) {
    auto done = SymbolImage::named("checkmark.circle.fill", 20)->render(4, QColor(Qt::red));
    QSize s = done.size();
    // The disc is solid at its rim and cut out along the tick, which crosses the centre
    // column a little below the middle.
    EXPECT_GT(qAlpha(done.pixel(s.width() / 2, s.height() / 8)), 200);
    int minAlongTick = 255;
    // The lowest alpha on the stretch is enough, so the tick's exact height need not be known. In
    // an image 96 pixels square this scans column 44, rows 48 to 71.
    for (int y = s.height() / 2; y < s.height() * 3 / 4; ++y) {
        minAlongTick = std::min(minAlongTick, qAlpha(done.pixel(s.width() * 11 / 24, y)));
    }
    EXPECT_LT(minAlongTick, 60);
}
