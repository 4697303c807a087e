/*
 * Tests the live-view stage on its own, without a camera or a model. Frames go in through the
 * shared CameraNewestFrame, and clicks come out of onPick as positions in the frame's own pixels,
 * whatever size the picture was decoded at. Status, battery and info are handed over by direct
 * calls, and a missing value hides its badge. The stage measures 600 by 400 points, so each
 * expected pick can be worked out by hand.
 */
#include "KorvaneApp/CameraScreen/CameraLiveViewStage.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "UI/Label.h"

#include <QTest>
#include <memory>
#include <vector>

namespace korvane {
namespace {

using CameraLiveStageTest = GuiThreadFixture;

// A frame of width × height whose picture was decoded at a quarter of its size, as a small stage
// shows it: clicks and the overlay still count in the frame's own pixels.
CameraLiveFrame frameOf(int width, int height) {
    // 1920 × 1280 becomes 480 × 320, with 3 bytes for each pixel. The division drops remainders,
    // so sides that are multiples of 4 keep the exact shape.
    const int shownWidth = width / 4, shownHeight = height / 4;
    return {.picture = {.width = shownWidth,
                        .height = shownHeight,
                        .layout = Bitmap::Layout::rgb,
                        .pixels = std::vector<std::uint8_t>(
                            static_cast<std::size_t>(shownWidth) * shownHeight * 3, 0x40)},
            .width = width,
            .height = height};
}

TEST_F(CameraLiveStageTest, AClickPicksTheFramePixelUnderItAndTheBarsPickNothing) {
    auto frames = std::make_shared<CameraNewestFrame>();
    CameraLiveViewStage stage(frames);
    stage.resize(600, 400);
    stage.show();
    std::vector<QPoint> picks;
    Lifetime listening;
    stage.onPick.subscribe(listening, [&](int x, int y) { picks.emplace_back(x, y); });

    // Before the first frame nothing is picked.
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(picks.empty());

    // No settling stands between keeping a frame and clicking, so a pick has to go by the newest
    // frame at once.
    frames->keep(frameOf(1920, 1280));
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(600, 400)); // the far edges are in
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(1, 1));
    // Frame and stage are both 3:2, so the picture fills the stage and one point covers 3.2
    // pixels: 300 gives 960, 200 gives 640, and 1 gives 3.2, rounded to 3. The far corner gives
    // the full width and height, one more than the last pixel index.
    EXPECT_EQ(picks, (std::vector<QPoint>{{960, 640}, {1920, 1280}, {3, 3}}));

    // A square frame stands in bars 100 points wide at either side.
    picks.clear();
    frames->keep(frameOf(1000, 1000));
    // 99 and 501 lie just outside the picture, which spans 100 to 500, so an error of a single
    // point in the bars would show.
    for (const QPoint point : {QPoint(50, 200), QPoint(99, 0), QPoint(501, 399), QPoint(590, 10)}) {
        QTest::mouseClick(&stage, Qt::LeftButton, {}, point);
    }
    EXPECT_TRUE(picks.empty());
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(100, 1));
    QTest::mouseClick(&stage, Qt::LeftButton, {}, QPoint(500, 400));
    // The scale is now 2.5 pixels per point. The click at (100, 1) gives 0 and 2.5, and the half
    // is rounded up to 3.
    EXPECT_EQ(picks, (std::vector<QPoint>{{0, 3}, {1000, 1000}}));
    EXPECT_EQ(stage.overlay()->pictureRect(), QRectF(100, 0, 400, 400));

    // A click on a badge still reaches the picture.
    picks.clear();
    frames->keep(frameOf(1920, 1280));
    stage.showStatus(true, false, std::nullopt);
    // Delivers the pending layout requests. Until then the badge just shown has no reliable
    // geometry to aim at.
    QCoreApplication::sendPostedEvents();
    // The badge's geometry is relative to the HUD, so the HUD's position is added to get a point
    // on the stage.
    const QPoint onBadge = stage.rec()->geometry().center() + stage.hud()->pos();
    // Fails when the badge has no size, in which case the click would prove nothing.
    ASSERT_TRUE(stage.rec()->geometry().contains(onBadge - stage.hud()->pos()));
    QTest::mouseClick(&stage, Qt::LeftButton, {}, onBadge);
    EXPECT_EQ(picks.size(), 1u);
}

TEST_F(CameraLiveStageTest, TheBadgesShowWhatTheyAreHanded) {
    CameraLiveViewStage stage(std::make_shared<CameraNewestFrame>());
    const std::vector<CameraHUDBadge*> all{stage.rec(),   stage.held(),      stage.battery(),
                                           stage.shots(), stage.movieTime(), stage.level()};
    // isHidden reads the badge's own state and works although the stage is never shown here;
    // isVisible would be false throughout.
    for (CameraHUDBadge* badge : all) {
        EXPECT_TRUE(badge->isHidden());
    }
    EXPECT_TRUE(stage.histogram()->isHidden());

    stage.showStatus(true, true, CameraRecordable{.stillImage = 1200, .movieDuration = 65});
    EXPECT_FALSE(stage.rec()->isHidden());
    EXPECT_FALSE(stage.held()->isHidden());
    EXPECT_EQ(stage.shots()->text(), "1200 shots");
    EXPECT_EQ(stage.movieTime()->text(), "1:05");
    // The duration is left out, so only the movie badge goes; each count is judged by itself.
    stage.showStatus(false, false, CameraRecordable{.stillImage = 3});
    EXPECT_TRUE(stage.rec()->isHidden());
    EXPECT_TRUE(stage.held()->isHidden());
    EXPECT_FALSE(stage.shots()->isHidden());
    EXPECT_TRUE(stage.movieTime()->isHidden());
    stage.showStatus(false, false, std::nullopt);
    EXPECT_TRUE(stage.shots()->isHidden());

    stage.showBattery("75%");
    EXPECT_FALSE(stage.battery()->isHidden());
    EXPECT_EQ(stage.battery()->accessibleName().toStdString(), "Battery 75%");
    stage.showBattery(std::nullopt);
    EXPECT_TRUE(stage.battery()->isHidden());
    // Hiding is not enough: name and text are cleared too, so an old charge cannot be read from
    // the hidden badge.
    EXPECT_TRUE(stage.battery()->accessibleName().isEmpty());
    EXPECT_EQ(stage.battery()->text(), "");

    // The level badge reads the roll whatever the posture; the histogram shows with its data.
    CameraLiveViewInfo info;
    info.level = CameraLevel{.posture = 2, .rollDegrees = -2.5};
    info.histogram = CameraHistogram{.luminance = {0, 1, 1, 0}};
    stage.showInfo(info);
    EXPECT_FALSE(stage.level()->isHidden());
    EXPECT_EQ(stage.level()->text(), "Level -2.5\u00B0");
    EXPECT_FALSE(stage.histogram()->isHidden());
    // The level is still there and only its roll is gone, which is enough to hide the badge.
    info.level->rollDegrees.reset();
    info.histogram.reset();
    stage.showInfo(info);
    EXPECT_TRUE(stage.level()->isHidden());
    EXPECT_TRUE(stage.histogram()->isHidden());
    stage.showInfo(std::nullopt);
    EXPECT_FALSE(stage.overlay()->info.has_value());
}

} // namespace
} // namespace korvane
