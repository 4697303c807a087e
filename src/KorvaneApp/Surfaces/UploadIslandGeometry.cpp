/*
 * Turns the displays into plain Screen values and computes the island's resting place from them,
 * so the placement itself needs no live QScreen. resolve picks the display and the style, then,
 * for a pill without a panel strip, tries an ordered list of spots and takes the first that fits.
 * outside moves a finished placement off one window in the same manner, and panelFrame turns a
 * placement into the panel's rectangle. Sizes derive from rowHeight and cutoutWidth, so these must
 * be set before islandWidth or collapsedHeight is read.
 */
#include "KorvaneApp/Surfaces/UploadIslandGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace korvane {

UploadIslandGeometry::Screen UploadIslandGeometry::Screen::from(const QScreen& screen) {
    Screen s;
    // In a QRectF right() is left plus width, whereas in a QRect it is one less; the edge sums
    // below rely on the former.
    s.frame = QRectF(screen.geometry());
    s.visibleFrame = QRectF(screen.availableGeometry());
    s.isMain = &screen == QGuiApplication::primaryScreen();
    return s;
}

std::vector<UploadIslandGeometry::Screen> UploadIslandGeometry::currentScreens() {
    std::vector<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(Screen::from(*screen));
    }
    return screens;
}

QRectF UploadIslandGeometry::windowControls(const QRectF& frame, const QRectF& client) {
    // With the frame's top at 100 and the client area's at 130, the controls end at 130 + 112 =
    // 242 and are 142 high, or less where the window itself ends sooner. The height is held at 0
    // or more, so the result is never an inverted rectangle.
    const double bottom = std::min(frame.bottom(), client.top() + controlsDepth);
    return QRectF(frame.left(), frame.top(), frame.width(), std::max(0.0, bottom - frame.top()));
}

std::optional<UploadIslandGeometry> UploadIslandGeometry::resolve(const std::vector<Screen>& screens,
                                                                  const std::vector<QRectF>& keepClear) {
    if (screens.empty()) {
        return std::nullopt;
    }
    for (const Screen& s : screens) {
        if (s.safeTop > 0 && s.auxiliaryLeft && s.auxiliaryRight) {
            UploadIslandGeometry g;
            g.style = Style::notch;
            g.screenFrame = s.frame;
            g.rowHeight = s.safeTop;
            // The cut-out is what the two auxiliary widths leave of the display: 1500 wide with
            // 650 on either side gives 200. Widths that overlap give 0.
            g.cutoutWidth = std::max(0.0, s.frame.width() - *s.auxiliaryLeft - *s.auxiliaryRight);
            g.top = s.frame.top();
            g.centreX = s.frame.center().x();
            return g;
        }
    }
    // The list is not empty here, so front() is valid when no display is marked as main.
    auto chosen = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.isMain; });
    const Screen& s = chosen != screens.end() ? *chosen : screens.front();
    UploadIslandGeometry g;
    g.style = Style::pill;
    g.screenFrame = s.frame;
    g.cutoutWidth = 16;
    g.centreX = s.frame.center().x();
    const double strip = s.visibleFrame.top() - s.frame.top();
    if (strip >= shortestStrip) {
        // The panel's strip: no window's title bar or menus can be under it. The pill is as tall
        // as the strip allows (at most its resting 32), in the strip's middle.
        g.rowHeight = std::min(28.0, strip - 4);
        // collapsedHeight is rowHeight + 4, so rowHeight has to be set first. A strip of 24 gives
        // a row of 20 and a pill of 24 at offset 0; a strip of 40 gives a row of 28 and a pill of
        // 32 at offset 4.
        g.top = s.frame.top() + std::floor((strip - g.collapsedHeight()) / 2);
        return g;
    }
    // No panel at the top: where a hidden top bar would end, 6 points lower.
    g.rowHeight = 28;
    // The strip is under 20 here, so the maximum is 24 and the pill starts 30 below the display's
    // top.
    g.top = s.frame.top() + std::max(strip, 24.0) + 6;
    const double margin = 6;
    std::vector<QRectF> clear;
    for (const QRectF& controls : keepClear) {
        if (!controls.isEmpty()) {
            // The margin is built into the rectangles, so a spot that just touches one already
            // keeps 6 points away. Their order is kept, since the last resort below relies on the
            // first entry.
            clear.push_back(controls.adjusted(-margin, -margin, margin, margin));
        }
    }
    if (clear.empty()) {
        return g;
    }
    const double width = g.islandWidth();
    const double height = g.collapsedHeight();
    const auto onDisplay = [&](const QRectF& at) {
        return at.left() >= s.frame.left() + margin && at.right() <= s.frame.right() - margin &&
               at.bottom() <= s.visibleFrame.bottom() - margin;
    };
    // Tests only the first `count` rectangles. QRectF::intersects is false for rectangles that
    // merely share an edge, which lets the spots lie flush against the widened controls.
    const auto clearOf = [&](const QRectF& at, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (at.intersects(clear[i])) {
                return false;
            }
        }
        return true;
    };
    // The spots in the order tried: where it rests; beside a window's controls at the same height,
    // the nearer the middle the sooner; just below a window's controls, the higher the sooner.
    struct Spot {
        double centre, top;
    };
    std::vector<Spot> beside, below;
    for (const QRectF& controls : clear) {
        // For controls widened to 394..1006 and a pill 224 wide, the centres are 1006 + 112 = 1118
        // and 394 - 112 = 282. With the display's middle at 960 the right one is 158 away and the
        // left one 678, so the right one is tried first.
        beside.push_back({controls.right() + width / 2, g.top});
        beside.push_back({controls.left() - width / 2, g.top});
        below.push_back({g.centreX, controls.bottom()});
    }
    std::stable_sort(beside.begin(), beside.end(), [&](const Spot& a, const Spot& b) {
        return std::abs(a.centre - g.centreX) < std::abs(b.centre - g.centreX);
    });
    std::stable_sort(below.begin(), below.end(), [](const Spot& a, const Spot& b) { return a.top < b.top; });
    std::vector<Spot> spots{{g.centreX, g.top}};
    spots.insert(spots.end(), beside.begin(), beside.end());
    spots.insert(spots.end(), below.begin(), below.end());
    // Clear of every window's controls, or else of the focused window's at least.
    for (std::size_t count : {clear.size(), std::size_t(1)}) {
        for (const Spot& spot : spots) {
            const QRectF at(spot.centre - width / 2, spot.top, width, height);
            if (onDisplay(at) && clearOf(at, count)) {
                g.centreX = spot.centre;
                g.top = spot.top;
                return g;
            }
        }
    }
    // Nowhere near the top: just below the focused window's controls.
    g.top = std::min(clear.front().bottom(), s.visibleFrame.bottom() - height - margin);
    // centreX is still the display's middle here. The minimum keeps the pill 6 above the bottom of
    // the visible area even when the controls reach further down.
    return g;
}

std::optional<UploadIslandGeometry> UploadIslandGeometry::outside(const QRectF& window, double width) const {
    const double height = collapsedHeight();
    const auto at = [&](double centre, double y) { return QRectF(centre - width / 2, y, width, height); };
    if (!at(centreX, top).intersects(window)) {
        return *this;
    }
    const double margin = 6;
    struct Spot {
        double centre, top;
    };
    // A pill 32 high above a window whose top is at 50 starts at 50 - 6 - 32 = 12, which fits a
    // display starting at 0; a window top at 30 would give -8, and the spot is refused below.
    std::vector<Spot> spots{{centreX, window.top() - margin - height}};
    Spot right{window.right() + margin + width / 2, top};
    Spot left{window.left() - margin - width / 2, top};
    // On equal distances nothing is swapped and the right side is tried first.
    if (std::abs(left.centre - centreX) < std::abs(right.centre - centreX)) {
        std::swap(left, right);
    }
    spots.push_back(right);
    spots.push_back(left);
    for (const Spot& spot : spots) {
        const QRectF place = at(spot.centre, spot.top);
        if (place.top() >= screenFrame.top() && place.left() >= screenFrame.left() + margin &&
            place.right() <= screenFrame.right() - margin && !place.intersects(window)) {
            UploadIslandGeometry g = *this;
            g.centreX = spot.centre;
            g.top = spot.top;
            return g;
        }
    }
    return std::nullopt;
}

QRectF UploadIslandGeometry::panelFrame(bool expanded, double shapeWidth, double detailsHeight) const {
    const double screenWidth = screenFrame.width();
    // A resting width of 224 with details of 180 opens to 304 by 32 + 180 + 40 = 252. Limiting the
    // width to the display's also keeps the clamp below valid, as its lower bound must not exceed
    // its upper one.
    const double width = std::min(screenWidth, shapeWidth + (expanded ? 80 : 0));
    const double height = collapsedHeight() + (expanded ? detailsHeight + 40 : 0);
    // Halves round away from zero, as std::round does; never past the display's edges.
    const double x =
        std::clamp(std::round(centreX - width / 2), screenFrame.left(), screenFrame.right() - width);
    return QRectF(x, top, width, height);
}

} // namespace korvane
