/*
 * Two tables of geometry drive the functions that place a window on a screen: `fit` picks size,
 * position and minimum, with or without a remembered place, and `fitKeepingTop` adjusts a
 * rectangle while holding on to its top edge. Rectangles describe the content without its frame,
 * so both loops add the frame back before checking that the result lies in the usable area. Both
 * tables share `area` and `frame`, so changing either constant shifts expected numbers in both.
 */
#include "KorvaneApp/Widgets/WindowFit.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// 1600 × 1000 at 125 %: 1280 × 800 points, less a panel of 30 at the bottom; the window manager's
// title bar is 24 high, its borders 1.
const QRect area(0, 0, 1280, 770);
// QMargins takes left, top, right, bottom, so content in `area` is at most 1280 - 2 = 1278 wide
// and 770 - 25 = 745 high.
const QMargins frame(1, 24, 1, 1);

TEST(WindowFit, TheWindowAndItsFrameAlwaysLieInsideTheUsableArea) {
    struct Case {
        const char* name;
        QSize wanted;
        std::optional<QPoint> place;
        QSize minimum;
        QRect available;
        WindowFit::Result fitted;
    };
    // Centring works on the framed size: 900 × 600 becomes 902 × 625, leaving 189 on the left and
    // 72 above (halves dropped); border and title bar then give 190 and 96. A kept place moves
    // only as far as needed: x 900 becomes 1280 - 1 - 1000 = 279.
    const Case cases[] = {
        // 1320 × 860 would open at 1650 × 1075 device pixels on a 1600 × 1000 screen.
        {"larger than the screen, centred",
         {1320, 860},
         std::nullopt,
         {980, 680},
         area,
         {QRect(1, 24, 1278, 745), {980, 680}}},
        {"fits: centred as it is",
         {900, 600},
         std::nullopt,
         {600, 400},
         area,
         {QRect(190, 96, 900, 600), {600, 400}}},
        {"kept where it fits",
         {1000, 700},
         QPoint(100, 40),
         {980, 680},
         area,
         {QRect(100, 40, 1000, 700), {980, 680}}},
        {"kept past the right and bottom edges: moved back in",
         {1000, 700},
         QPoint(900, 500),
         {980, 680},
         area,
         {QRect(279, 69, 1000, 700), {980, 680}}},
        {"kept above the top: its title bar comes back",
         {800, 500},
         QPoint(50, -300),
         {600, 400},
         area,
         {QRect(50, 24, 800, 500), {600, 400}}},
        {"a screen smaller than the minimum lowers it",
         {1320, 860},
         std::nullopt,
         {980, 680},
         QRect(0, 0, 819, 450),
         {QRect(1, 24, 817, 425), {817, 425}}},
        {"a second screen to the right",
         {1320, 860},
         QPoint(1400, 10),
         {980, 680},
         QRect(1280, 0, 1024, 768),
         {QRect(1281, 24, 1022, 743), {980, 680}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowFit::Result got = WindowFit::fit(c.wanted, c.place, c.minimum, c.available, frame);
        EXPECT_EQ(got.geometry, c.fitted.geometry);
        EXPECT_EQ(got.minimum, c.fitted.minimum);
        EXPECT_TRUE(c.available.contains(got.geometry.marginsAdded(frame)));
    }
}

TEST(WindowFit, AWindowThatGrowsKeepsItsTopAndIsCutAtTheBottom) {
    struct Case {
        const char* name;
        QRect wanted;
        QRect fitted;
    };
    // Content may reach down to 770 - 1 = 769, so a top at 120 leaves 649. A top at 700 would
    // leave 69, less than the 300 passed below, so it rises to 469.
    const Case cases[] = {
        {"fits: unchanged", QRect(320, 120, 640, 500), QRect(320, 120, 640, 500)},
        {"taller than the room below its top: cut, top kept", QRect(320, 120, 640, 656),
         QRect(320, 120, 640, 649)},
        {"taller than the whole area", QRect(320, 60, 640, 900), QRect(320, 60, 640, 709)},
        {"so low that little would show: moved up as far as the least of it", QRect(320, 700, 640, 656),
         QRect(320, 469, 640, 300)},
        {"above the area: down to its top", QRect(320, -50, 640, 400), QRect(320, 24, 640, 400)},
        {"past the right edge", QRect(1000, 100, 640, 400), QRect(639, 100, 640, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect got = WindowFit::fitKeepingTop(c.wanted, 300, area, frame);
        EXPECT_EQ(got, c.fitted);
        EXPECT_TRUE(area.contains(got.marginsAdded(frame)));
    }
}

} // namespace
} // namespace korvane
