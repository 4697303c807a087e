/*
 * Checks where the upload island is placed for given displays and windows. Hand-built displays go
 * to resolve(), which picks one and gives the style, row height, cut-out width and top edge;
 * panelFrame() turns that result into the collapsed or expanded rectangle. For the floating pill,
 * resolve() also takes areas to keep clear, which windowControls() derives from a window's frame
 * and client area. The test on Qt's own displays needs a running QGuiApplication with at least one
 * screen.
 */
#include "KorvaneApp/Surfaces/UploadIslandGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace korvane;
using Style = UploadIslandGeometry::Style;
using Screen = UploadIslandGeometry::Screen;

namespace {

// A display at x, y of the given size, with a top bar of `bar` points.
Screen display(double x, double y, double width, double height, double bar, bool isMain) {
    Screen s;
    s.frame = QRectF(x, y, width, height);
    // The bar is taken from the top only: 900 high with a bar of 25 leaves a visible frame that
    // starts at y = 25 and is 875 high.
    s.visibleFrame = QRectF(x, y + bar, width, height - bar);
    s.isMain = isMain;
    return s;
}

// left and right are widths of the areas beside the housing, not positions: 860 and 860 on a
// display 1920 wide leave 200 for the cut-out.
Screen housing(Screen s, double safeTop, std::optional<double> left, std::optional<double> right) {
    s.safeTop = safeTop;
    s.auxiliaryLeft = left;
    s.auxiliaryRight = right;
    return s;
}

TEST(UploadIslandGeometry, PillAndCutoutPlacements) {
    const Screen primary = display(0, 0, 1440, 900, 25, true);
    const Screen side = display(1440, 0, 1920, 1080, 30, false);
    struct Case {
        const char* name;
        std::vector<Screen> screens;
        Style style;
        QRectF screenFrame;
        // top is in global coordinates: the display that starts at y = 100 expects 100, not 0.
        double rowHeight, cutoutWidth, top;
    };
    // The collapsed panel is 4 higher than its row. A strip of 25 therefore leaves a row of 21,
    // while in a strip of 40 the full row of 28 makes a panel of 32, placed at (40 - 32) / 2 = 4.
    const Case cases[] = {
        {"pill on the primary, in its panel's strip", {side, primary}, Style::pill, primary.frame, 21, 16, 0},
        {"a strip taller than the pill: the pill in its middle",
         {display(0, 0, 1440, 900, 40, true)},
         Style::pill,
         QRectF(0, 0, 1440, 900),
         28,
         16,
         4},
        {"a strip too low for a panel: 6 below where a top bar would end",
         {display(0, 0, 1440, 900, 12, true)},
         Style::pill,
         QRectF(0, 0, 1440, 900),
         28,
         16,
         30},
        {"no top bar: 30 below the top",
         {display(0, 0, 1440, 900, 0, true)},
         Style::pill,
         QRectF(0, 0, 1440, 900),
         28,
         16,
         30},
        {"none marked primary: the first",
         {display(0, 100, 800, 600, 20, false), side},
         Style::pill,
         QRectF(0, 100, 800, 600),
         16,
         16,
         100},
        {"a housing wins over primacy",
         {primary, housing(side, 38, 860, 860)},
         Style::notch,
         side.frame,
         38,
         200,
         0},
        {"a housing without a right area is no cut-out",
         {housing(primary, 38, 600, std::nullopt)},
         Style::pill,
         primary.frame,
         21,
         16,
         0},
        {"areas wider than the display leave no cut-out",
         {housing(primary, 32, 800, 800)},
         Style::notch,
         primary.frame,
         32,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = UploadIslandGeometry::resolve(c.screens);
        // Ends the whole test when there is no result, since g is dereferenced next; the EXPECT
        // checks let the remaining cases run.
        ASSERT_TRUE(g);
        EXPECT_EQ(g->style, c.style);
        EXPECT_EQ(g->screenFrame, c.screenFrame);
        EXPECT_EQ(g->rowHeight, c.rowHeight);
        EXPECT_EQ(g->cutoutWidth, c.cutoutWidth);
        EXPECT_EQ(g->top, c.top);
    }
    EXPECT_FALSE(UploadIslandGeometry::resolve({})) << "no displays, no island";
}

TEST(UploadIslandGeometry, PanelFramesAreCentredUnderTheTopAndNeverWiderThanTheDisplay) {
    auto pill = UploadIslandGeometry::resolve({display(0, 0, 1440, 900, 0, true)});
    ASSERT_TRUE(pill);
    // The width is the cut-out's 16 plus 104 on each side, 224, and the height is the row's 28
    // plus 4.
    EXPECT_EQ(pill->panelFrame(false), QRectF(608, 30, 224, 32));
    // The wider panel keeps the same centre and top, (1440 - 304) / 2 = 568, so expanding grows it
    // sideways and downwards.
    EXPECT_EQ(pill->panelFrame(true), QRectF(568, 30, 304, 252));
    auto strip = UploadIslandGeometry::resolve({display(0, 0, 1440, 900, 25, true)});
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->panelFrame(false), QRectF(608, 0, 224, 25)) << "the panel's strip, whole";

    auto narrow = UploadIslandGeometry::resolve({display(-250, 0, 250, 400, 0, true)});
    ASSERT_TRUE(narrow);
    // Centring starts from the display's own left edge, here negative: -250 + (250 - 224) / 2 =
    // -237.
    EXPECT_EQ(narrow->panelFrame(false), QRectF(-237, 30, 224, 32));
    EXPECT_EQ(narrow->panelFrame(true), QRectF(-250, 30, 250, 252))
        << "as wide as the display, from its left";

    auto cutout = UploadIslandGeometry::resolve({housing(display(0, 0, 1512, 982, 38, true), 38, 655, 655)});
    ASSERT_TRUE(cutout);
    // The housing is 1512 - 655 - 655 = 202 wide, so the panel is 202 + 208 = 410 and starts at
    // (1512 - 410) / 2 = 551.
    EXPECT_EQ(cutout->panelFrame(false), QRectF(551, 0, 410, 42)) << "the housing plus 104 on each side";
    // An odd difference rounds half away from zero.
    auto odd = UploadIslandGeometry::resolve({display(0, 0, 1001, 700, 24, true)});
    // (1001 - 224) / 2 = 388.5, which becomes 389.
    EXPECT_EQ(odd->panelFrame(false).x(), 389);
}

// Without a panel at the top the pill floats, never on the focused window's title bar, menus or
// toolbar: where it would rest, beside them on the side nearer the middle, or else below them.
TEST(UploadIslandGeometry, TheFloatingPillKeepsOutOfTheFocusedWindowsControls) {
    const Screen plain = display(0, 0, 1440, 900, 0, true);
    struct Case {
        const char* name;
        QRectF frame, client;
        double centre, top;
    };
    // The controls reach 112 below the top of the client area: across the top that is 24 + 112 =
    // 136, and a gap of 6 puts the pill at 142. In the sideways cases 6 is the same gap and 112 is
    // half the pill's width of 224.
    const Case cases[] = {
        {"a window lower down: the resting place", QRectF(200, 300, 800, 500), QRectF(201, 324, 798, 475),
         720, 30},
        {"a window across the top: below its toolbar", QRectF(0, 0, 1440, 900), QRectF(0, 24, 1440, 876), 720,
         142},
        {"a window at the top left: to its right", QRectF(100, 10, 700, 500), QRectF(101, 34, 698, 475),
         800 + 6 + 112, 30},
        {"a window at the top right: to its left", QRectF(650, 0, 790, 500), QRectF(651, 24, 788, 475),
         650 - 6 - 112, 30},
        {"a window's own area ending above its controls' depth", QRectF(400, 0, 600, 60),
         QRectF(400, 20, 600, 40), 1000 + 6 + 112, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF controls = UploadIslandGeometry::windowControls(c.frame, c.client);
        // The last case needs this limit: 20 + 112 = 132 would pass the window's bottom at 60. Its
        // pill goes right because a centre of 1118 is nearer to 720 than 282 on the left.
        EXPECT_LE(controls.bottom(), c.frame.bottom());
        auto g = UploadIslandGeometry::resolve({plain}, {controls});
        ASSERT_TRUE(g);
        EXPECT_EQ(g->centreX, c.centre);
        EXPECT_EQ(g->top, c.top);
        EXPECT_FALSE(g->panelFrame(false).intersects(controls));
        EXPECT_EQ(g->rowHeight, 28) << "its resting size";
    }
    // With a panel's strip the focused window does not matter: no window reaches into it.
    auto strip = UploadIslandGeometry::resolve(
        {display(0, 0, 1440, 900, 30, true)},
        {UploadIslandGeometry::windowControls(QRectF(0, 30, 1440, 870), QRectF(0, 54, 1440, 846))});
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->top, 0);
    EXPECT_EQ(strip->centreX, 720);

    // Two windows: the focused one at the top middle, the application's own across the top under
    // it. Beside the focused one is on the other; just below the focused one's controls is clear
    // of both.
    const QRectF focused =
        UploadIslandGeometry::windowControls(QRectF(540, 0, 420, 90), QRectF(541, 20, 418, 69));
    const QRectF own =
        UploadIslandGeometry::windowControls(QRectF(0, 0, 1440, 860), QRectF(0, 20, 1440, 840));
    // The second area is cut to a height of 70 so that it ends above the focused one's bottom at
    // 90, which leaves a clear place below both.
    auto both =
        UploadIslandGeometry::resolve({plain}, {focused, QRectF(own.left(), own.top(), own.width(), 70)});
    ASSERT_TRUE(both);
    // The pill then covers 96 to 128.
    EXPECT_EQ(both->top, focused.bottom() + 6);
    EXPECT_FALSE(both->panelFrame(false).intersects(focused));
    // Nowhere clear of both near the top: the focused one's controls are kept clear.
    auto focusFirst = UploadIslandGeometry::resolve({plain}, {focused, own});
    ASSERT_TRUE(focusFirst);
    EXPECT_FALSE(focusFirst->panelFrame(false).intersects(focused));
}

TEST(UploadIslandGeometry, QtDisplaysReadWithoutAHousingAndThePrimaryMarked) {
    const auto screens = UploadIslandGeometry::currentScreens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    // The primary display has to come first as well as carry the mark.
    EXPECT_TRUE(screens.front().isMain);
    for (const Screen& s : screens) {
        EXPECT_EQ(s.safeTop, 0);
        EXPECT_FALSE(s.auxiliaryLeft);
        EXPECT_FALSE(s.auxiliaryRight);
    }
    auto g = UploadIslandGeometry::resolve(screens);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->style, Style::pill);
    // Compares with the screen's full geometry, not the part left over by panels.
    EXPECT_EQ(g->screenFrame, QRectF(QGuiApplication::primaryScreen()->geometry()));
}

} // namespace
