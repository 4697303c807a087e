/*
 * Checks which display the island goes to and where its panel lies there. Descriptions of displays
 * are resolved to one geometry, and that geometry yields the collapsed and expanded frames. The y
 * axis points down and the results are in the coordinates shared by all displays, so a display's
 * own offset is part of each position. Most displays are made up by two small helpers; the last
 * test reads the real ones from Qt.
 */
#include "KorvaneApp/Surfaces/NotchGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace korvane;
using Style = NotchGeometry::Style;
using Screen = NotchGeometry::Screen;

namespace {

// A display at x, y of the given size, with a top bar of `bar` points.
Screen display(double x, double y, double width, double height, double bar, bool isMain) {
    Screen s;
    s.frame = QRectF(x, y, width, height);
    // The bar is taken off the top, so y grows as the height shrinks: a bar of 25 on a height of
    // 900 leaves 875 starting at 25.
    s.visibleFrame = QRectF(x, y + bar, width, height - bar);
    s.isMain = isMain;
    return s;
}

// Works on a copy, so `primary` and `side` can be reused unchanged by other cases. An area of
// nullopt means the display reports none on that side.
Screen housing(Screen s, double safeTop, std::optional<double> left, std::optional<double> right) {
    s.safeTop = safeTop;
    s.auxiliaryLeft = left;
    s.auxiliaryRight = right;
    return s;
}

TEST(NotchGeometry, PillAndNotchPlacements) {
    const Screen primary = display(0, 0, 1440, 900, 25, true);
    const Screen side = display(1440, 0, 1920, 1080, 30, false);
    struct Case {
        const char* name;
        std::vector<Screen> screens;
        Style style;
        QRectF screenFrame;
        double rowHeight, cutoutWidth, top;
    };
    // A pill sits 6 below the bar: 25 + 6 = 31, and on the display that starts at y 100, 100 + 20
    // + 6 = 126. A notch starts at the very top, takes its row height from `safeTop`, and its
    // cut-out is what the side areas leave: 1920 - 860 - 860 = 200. For 1440 - 800 - 800 = -160
    // the width stops at 0.
    const Case cases[] = {
        {"pill on the primary, 6 under its top bar", {side, primary}, Style::pill, primary.frame, 28, 16, 31},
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
         28,
         16,
         126},
        {"a housing wins over primacy",
         {primary, housing(side, 38, 860, 860)},
         Style::notch,
         side.frame,
         38,
         200,
         0},
        {"a housing without a right area is no notch",
         {housing(primary, 38, 600, std::nullopt)},
         Style::pill,
         primary.frame,
         28,
         16,
         31},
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
        auto g = NotchGeometry::resolve(c.screens);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->style, c.style);
        EXPECT_EQ(g->screenFrame, c.screenFrame);
        EXPECT_EQ(g->rowHeight, c.rowHeight);
        EXPECT_EQ(g->cutoutWidth, c.cutoutWidth);
        EXPECT_EQ(g->top, c.top);
    }
    EXPECT_FALSE(NotchGeometry::resolve({})) << "no displays, no island";
}

TEST(NotchGeometry, PanelFramesAreCentredUnderTheTopAndNeverWiderThanTheDisplay) {
    auto pill = NotchGeometry::resolve({display(0, 0, 1440, 900, 25, true)});
    ASSERT_TRUE(pill);
    // Centred: (1440 - 224) / 2 = 608 collapsed and (1440 - 304) / 2 = 568 expanded, with the same
    // top.
    EXPECT_EQ(pill->panelFrame(false), QRectF(608, 31, 224, 32));
    EXPECT_EQ(pill->panelFrame(true), QRectF(568, 31, 304, 252));

    auto narrow = NotchGeometry::resolve({display(-250, 0, 250, 400, 20, true)});
    ASSERT_TRUE(narrow);
    // The display's negative x counts too: -250 + (250 - 224) / 2 = -237. Expanded, the usual 304
    // is cut to the 250 there is.
    EXPECT_EQ(narrow->panelFrame(false), QRectF(-237, 26, 224, 32));
    EXPECT_EQ(narrow->panelFrame(true), QRectF(-250, 26, 250, 252))
        << "as wide as the display, from its left";

    auto notch = NotchGeometry::resolve({housing(display(0, 0, 1512, 982, 38, true), 38, 655, 655)});
    ASSERT_TRUE(notch);
    // The housing is 1512 - 655 - 655 = 202 wide, so the panel is 202 + 2 * 104 = 410 and starts
    // at (1512 - 410) / 2 = 551.
    EXPECT_EQ(notch->panelFrame(false), QRectF(551, 0, 410, 42)) << "the housing plus 104 on each side";
    // An odd difference rounds half away from zero.
    auto odd = NotchGeometry::resolve({display(0, 0, 1001, 700, 24, true)});
    // (1001 - 224) / 2 is 388.5, which becomes 389.
    EXPECT_EQ(odd->panelFrame(false).x(), 389);
}

TEST(NotchGeometry, QtDisplaysReadWithoutAHousingAndThePrimaryMarked) {
    const auto screens = NotchGeometry::currentScreens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(screens.empty());
    EXPECT_TRUE(screens.front().isMain);
    for (const Screen& s : screens) {
        // With no housing measures read from Qt, `resolve` can only choose a pill for these
        // displays, as checked below.
        EXPECT_EQ(s.safeTop, 0);
        EXPECT_FALSE(s.auxiliaryLeft);
        EXPECT_FALSE(s.auxiliaryRight);
    }
    auto g = NotchGeometry::resolve(screens);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->style, Style::pill);
    EXPECT_EQ(g->screenFrame, QRectF(QGuiApplication::primaryScreen()->geometry()));
}

} // namespace
