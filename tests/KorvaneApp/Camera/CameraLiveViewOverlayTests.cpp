/*
 * Checks the functions that turn a camera's live-view report into what is drawn over the picture,
 * and the geometry used for drawing it. A report is decoded and converted to overlay facts: level,
 * histogram, focus frames and image rectangle, each of which can be missing without harming the
 * others. The remaining tests call plain functions of numbers: the histogram outline, the two
 * halves of the level line, the mapping of a view point to an image pixel, and the movie clock. No
 * camera, clock or event loop is involved.
 */
#include "KorvaneApp/Camera/CameraLiveViewOverlay.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Decoding and conversion run together, so a case written as camera JSON shows how a missing part
// passes through both.
CameraLiveViewInfo infoOf(std::string_view json) {
    return cameraLiveViewInfo(CCAPICoding::decodeBytes<CCAPILiveViewIncidental>(json));
}

// Builds a report of frames that all pass the filter. Each x is the frame's index, so the first
// and last frame of a result tell which ones were kept.
std::string afFrames(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) {
        if (i) {
            list += ',';
        }
        list += R"({"status": 1, "select": 0, "x": )" + std::to_string(i) +
                R"(, "y": 0, "width": 5, "height": 5})";
    }
    return R"({"liveviewdata": {"afframe": [)" + list + "]}}";
}

TEST(CameraLiveViewOverlay, ReportWithoutLiveViewDataKeepsTheLevel) {
    const auto info =
        infoOf(R"({"angleinformation": {"cameraposture": 2, "rolling": 35000, "pitching": -45000}})");
    EXPECT_FALSE(info.histogram);
    EXPECT_TRUE(info.afFrames.empty());
    EXPECT_FALSE(info.image);
    // Angles arrive in hundredths of a degree and are folded by full turns: 35000 is 350 degrees
    // and becomes -10, and -45000 is -450 and becomes -90.
    EXPECT_EQ(info.level, (CameraLevel{2, -10.0, -90.0}));

    // Without angleinformation there is no level; with an empty one there is a level that has no
    // parts.
    EXPECT_EQ(infoOf("{}"), CameraLiveViewInfo{});
    // A level is there even when the camera reports none of its parts.
    EXPECT_EQ(infoOf(R"({"angleinformation": {"cameraposture": 1}})").level, (CameraLevel{1, {}, {}}));
    EXPECT_EQ(infoOf(R"({"angleinformation": {}})").level, CameraLevel{});
}

// Both ends of the range stay as they are: 18000 gives 180 and -18000 gives -180. One hundredth
// further, 180.01 wraps to -179.99. The case of 72000 is two full turns, so taking off a single
// turn would not be enough.
TEST(CameraLiveViewOverlay, AnglesAreDegreesWithinAHalfTurn) {
    const struct {
        std::int64_t reported;
        double degrees;
    } cases[] = {
        {0, 0},       {9000, 90},    {18000, 180}, {18001, -179.99},
        {35000, -10}, {-45000, -90}, {72000, 0},   {-18000, -180},
    };
    for (const auto& c : cases) {
        const auto info = infoOf(R"({"angleinformation": {"rolling": )" + std::to_string(c.reported) + "}}");
        // This has to stop the test, as the next line reads through both optionals.
        ASSERT_TRUE(info.level && info.level->rollDegrees) << c.reported;
        EXPECT_NEAR(*info.level->rollDegrees, c.degrees, 1e-9) << c.reported;
    }
}

// The first channel is the one a histogram cannot do without; the other three stay empty when they
// are not sent. A fifth channel is ignored, and an empty list gives no histogram instead of an
// empty one.
TEST(CameraLiveViewOverlay, HistogramTakesUpToFourChannels) {
    EXPECT_EQ(infoOf(R"({"liveviewdata": {"histogram": [[1, 2]]}})").histogram,
              (CameraHistogram{{1, 2}, {}, {}, {}}));
    EXPECT_EQ(infoOf(R"({"liveviewdata": {"histogram": [[1], [2], [3]]}})").histogram,
              (CameraHistogram{{1}, std::vector{2}, std::vector{3}, {}}));
    EXPECT_EQ(infoOf(R"({"liveviewdata": {"histogram": [[1], [2], [3], [4], [5]]}})").histogram,
              (CameraHistogram{{1}, std::vector{2}, std::vector{3}, std::vector{4}}));
    EXPECT_FALSE(infoOf(R"({"liveviewdata": {"histogram": []}})").histogram);
    EXPECT_FALSE(infoOf(R"({"liveviewdata": {}})").histogram);
}

// A frame is taken when it is selected or when its status is one of those shown, and then only
// with all four numbers and a real area. Status 8 shows the first half: hidden unselected, taken
// when selected. The frame with status 1 is selected as well, so its zero width alone drops it.
TEST(CameraLiveViewOverlay, AfFramesShownBySelectionOrStatus) {
    const struct {
        const char* frame;
        std::optional<CameraLiveViewAfFrame> taken;
    } cases[] = {
        {R"({"status": 8, "select": 0, "x": 1, "y": 2, "width": 3, "height": 4})", std::nullopt},
        {R"({"status": 8, "select": 1, "x": 1, "y": 2, "width": 3, "height": 4})",
         CameraLiveViewAfFrame{{1, 2, 3, 4}, 8, true}},
        {R"({"status": 32, "x": 1, "y": 2, "width": 3, "height": 4})",
         CameraLiveViewAfFrame{{1, 2, 3, 4}, 32, false}},
        {R"({"select": 1, "x": 1, "y": 2, "width": 3, "height": 4})",
         CameraLiveViewAfFrame{{1, 2, 3, 4}, {}, true}},
        {R"({"x": 1, "y": 2, "width": 3, "height": 4})", std::nullopt},
        {R"({"status": 1, "select": 1, "x": 1, "y": 2, "width": 0, "height": 4})", std::nullopt},
        {R"({"status": 48, "x": 1, "y": 2, "width": 3, "height": 0})", std::nullopt},
        {R"({"status": 2, "y": 2, "width": 3, "height": 4})", std::nullopt},
        {R"({"status": 4, "x": 1, "width": 3, "height": 4})", std::nullopt},
        {R"({"status": 4, "x": 1, "y": 2, "height": 4})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = infoOf(std::string(R"({"liveviewdata": {"afframe": [)") + c.frame + "]}}");
        if (c.taken) {
            EXPECT_EQ(info.afFrames, std::vector{*c.taken}) << c.frame;
        } else {
            EXPECT_TRUE(info.afFrames.empty()) << c.frame;
        }
    }

    // Of 100 usable frames the first 64 are kept, so x runs from 0 to 63.
    const auto many = infoOf(afFrames(100)).afFrames;
    ASSERT_EQ(many.size(), 64u);
    EXPECT_EQ(many.front().rect.x, 0);
    EXPECT_EQ(many.back().rect.x, 63);
}

// The rectangle comes from the four position members; sizex, sizey and magnification do not enter
// it. A zero width or a missing positiony gives no rectangle at all, not a partial one.
TEST(CameraLiveViewOverlay, ImageRectangleNeedsAnArea) {
    EXPECT_EQ(infoOf(R"({"liveviewdata": {"image": {"positionx": 10, "positiony": 20, "positionwidth": 600,
        "positionheight": 400, "sizex": 6000, "sizey": 4000, "magnification": 1}}})")
                  .image,
              (CameraLiveViewRect{10, 20, 600, 400}));
    EXPECT_FALSE(infoOf(R"({"liveviewdata": {"image": {"positionx": 10, "positiony": 20, "positionwidth": 0,
        "positionheight": 400}}})")
                     .image);
    EXPECT_FALSE(
        infoOf(
            R"({"liveviewdata": {"image": {"positionx": 10, "positionwidth": 600, "positionheight": 400}}})")
            .image);
}

// The expected points are compared exactly, which works because the outline is rounded to tenths.
std::vector<CameraOverlayPoint> points(std::initializer_list<std::pair<double, double>> list) {
    std::vector<CameraOverlayPoint> out;
    for (auto [x, y] : list) {
        out.push_back({x, y});
    }
    return out;
}

// The outline starts in the lower left corner and ends in the lower right, with one point per
// value between them, so n values give n + 2 points. No values give no outline.
TEST(CameraLiveViewOverlay, HistogramOutline) {
    EXPECT_TRUE(histogramPoints({}, 100, 50).empty());
    // With a maximum of zero there is nothing to scale by, and the line lies on the base at y 50.
    EXPECT_EQ(histogramPoints({0, 0, 0}, 100, 50),
              points({{0, 50}, {0, 50}, {50, 50}, {100, 50}, {100, 50}}));
    // A single value has no gap to spread over the width, so its point stays at x 0.
    EXPECT_EQ(histogramPoints({1}, 10, 7), points({{0, 7}, {0, 0}, {10, 7}}));
    // The largest value reaches the top; the rest to a tenth, halves away from zero.
    EXPECT_EQ(histogramPoints({4, 1, 3}, 10, 10), points({{0, 10}, {0, 0}, {5, 7.5}, {10, 2.5}, {10, 10}}));
    // Four values make three gaps of 3.33, rounded to 3.3 and 6.7. The value 1 of 3 rises 3.33
    // from the base at 10, which leaves 6.67 and so 6.7.
    EXPECT_EQ(histogramPoints({3, 1, 0, 0}, 10, 10),
              points({{0, 10}, {0, 0}, {3.3, 6.7}, {6.7, 10}, {10, 10}, {10, 10}}));
}

// Turning the line by an angle leaves tiny rounding errors, hence a tolerance instead of equality.
void expectNear(CameraOverlayPoint actual, CameraOverlayPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(CameraLiveViewOverlay, LevelLine) {
    // The line is centred at 500, 300 and reaches 200 to each side, with a gap of 40 on either
    // side of the centre.
    const auto flat = levelSegments(0, 1000, 600);
    expectNear(flat[0].from, {300, 300});
    expectNear(flat[0].to, {460, 300});
    expectNear(flat[1].from, {540, 300});
    expectNear(flat[1].to, {700, 300});

    // Rolled 90 degrees the line stands upright, its lengths still from the width.
    const auto upright = levelSegments(90, 1000, 600);
    // With y growing downwards, a positive roll takes the left end down, from 300, 300 to 500,
    // 500, and the right end up.
    expectNear(upright[0].from, {500, 500});
    expectNear(upright[0].to, {500, 340});
    expectNear(upright[1].from, {500, 260});
    expectNear(upright[1].to, {500, 100});
}

// The image is fitted into the view whole and centred, and a point on the bands beside it has no
// pixel. A view of 800 by 600 shows an image of 400 by 300 at twice its size, so the point 1, 1
// lies half a pixel in and rounds to 1, 1. NaN needs its own care, because it compares false with
// any bound and would slip past a plain test for being outside.
TEST(CameraLiveViewOverlay, ViewPointToImagePixel) {
    const struct {
        double px, py, viewWidth, viewHeight, imageWidth, imageHeight;
        std::optional<CameraImagePixel> pixel;
    } cases[] = {
        // Centres meet, letterboxed either way.
        {400, 300, 800, 600, 1920, 1280, CameraImagePixel{960, 640}},
        {500, 200, 1000, 400, 600, 400, CameraImagePixel{300, 200}},
        // Bands above and below (800 × 600 view, 3:2 image: 800 × 533.3 shown from y 33.3).
        {400, 10, 800, 600, 1920, 1280, std::nullopt},
        {400, 590, 800, 600, 1920, 1280, std::nullopt},
        // Bands left and right (1000 × 400 view, image 600 × 400 shown from x 200).
        {100, 200, 1000, 400, 600, 400, std::nullopt},
        {900, 200, 1000, 400, 600, 400, std::nullopt},
        // The far edges give the size itself; the near edges zero.
        {800, 600, 800, 600, 400, 300, CameraImagePixel{400, 300}},
        {0, 0, 800, 600, 400, 300, CameraImagePixel{0, 0}},
        {1, 1, 800, 600, 400, 300, CameraImagePixel{1, 1}},
        {801, 300, 800, 600, 400, 300, std::nullopt},
        // Empty sizes.
        {0, 0, 0, 600, 400, 300, std::nullopt},
        {0, 0, 800, 600, 400, 0, std::nullopt},
        {0, 0, 800, -1, 400, 300, std::nullopt},
        {NAN, 0, 800, 600, 400, 300, std::nullopt},
        {1e300, 0, 800, 600, 400, 300, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imagePoint({c.px, c.py}, c.viewWidth, c.viewHeight, c.imageWidth, c.imageHeight), c.pixel)
            << c.px << "," << c.py << " in " << c.viewWidth << "x" << c.viewHeight << " of " << c.imageWidth
            << "x" << c.imageHeight;
    }
}

// Minutes are neither padded nor turned into hours, so 3600 seconds read 60:00, while seconds have
// two digits throughout.
TEST(CameraLiveViewOverlay, MovieClock) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0:00"},    {5, "0:05"},     {59, "0:59"},   {75, "1:15"},
                 {600, "10:00"}, {3600, "60:00"}, {5999, "99:59"}};
    for (const auto& c : cases) {
        EXPECT_EQ(movieClockText(c.seconds), c.text) << c.seconds;
    }
}

} // namespace
} // namespace korvane
