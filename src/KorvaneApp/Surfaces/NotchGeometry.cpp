/*
 * Chooses the display and the resting place of the island, then computes the panel's rectangle
 * from it. Both work on plain screen values, so a placement can be resolved without asking the
 * window system.
 */
#include "KorvaneApp/Surfaces/NotchGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace korvane {

NotchGeometry::Screen NotchGeometry::Screen::from(const QScreen& screen) {
    Screen s;
    s.frame = QRectF(screen.geometry());
    s.visibleFrame = QRectF(screen.availableGeometry());
    s.isMain = &screen == QGuiApplication::primaryScreen();
    return s;
}

std::vector<NotchGeometry::Screen> NotchGeometry::currentScreens() {
    std::vector<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(Screen::from(*screen));
    return screens;
}

std::optional<NotchGeometry> NotchGeometry::resolve(const std::vector<Screen>& screens) {
    if (screens.empty())
        return std::nullopt;
    for (const Screen& s : screens) {
        if (s.safeTop > 0 && s.auxiliaryLeft && s.auxiliaryRight) {
            NotchGeometry g;
            g.style = Style::notch;
            g.screenFrame = s.frame;
            g.rowHeight = s.safeTop;
            // What the two side areas leave free is the cutout: a 1500 wide frame with 650 on each
            // side gives 200. Areas that overlap give 0 instead of a negative width.
            g.cutoutWidth = std::max(0.0, s.frame.width() - *s.auxiliaryLeft - *s.auxiliaryRight);
            g.top = s.frame.top();
            return g;
        }
    }
    auto chosen = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.isMain; });
    const Screen& s = chosen != screens.end() ? *chosen : screens.front();
    double topBar = s.visibleFrame.top() - s.frame.top();
    if (topBar <= 0)
        topBar = 24; // a hidden top bar: keep the pill where it would sit under one
    NotchGeometry g;
    g.style = Style::pill;
    g.screenFrame = s.frame;
    g.rowHeight = 28;
    g.cutoutWidth = 16;
    // With the frame at 0 and a top bar of 32 the pill sits at 38; with a hidden bar it sits at
    // 30.
    g.top = s.frame.top() + topBar + 6;
    return g;
}

// Centres the panel and never lets it grow wider than the display. On a 1920 wide display at 0, a
// 224 wide shape opens to 304 with x at 808.
QRectF NotchGeometry::panelFrame(bool expanded, double shapeWidth, double detailsHeight) const {
    const double screenWidth = screenFrame.width();
    const double width = std::min(screenWidth, shapeWidth + (expanded ? 80 : 0));
    const double height = collapsedHeight() + (expanded ? detailsHeight + 40 : 0);
    // Halves round away from zero, as std::round does.
    const double x = screenFrame.left() + std::round((screenWidth - width) / 2);
    return QRectF(x, top, width, height);
}

} // namespace korvane
