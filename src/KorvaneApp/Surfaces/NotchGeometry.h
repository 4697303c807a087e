#pragma once

#include <QRectF>
#include <optional>
#include <vector>

class QScreen;

namespace korvane {

// Where the upload island sits and how large it is, in the window system's coordinates (y grows
// downward, so `top` is the smallest y of the island). A display with a camera housing in its
// top strip would carry the island's wings beside the housing; every other display gets a
// floating pill just below its top bar. A plain value.
struct NotchGeometry {
    enum class Style { notch, pill };

    // One display as the placement sees it.
    struct Screen {
        QRectF frame;
        QRectF visibleFrame; // less the desktop's panels
        double safeTop = 0;  // the strip beside a camera housing; 0 without one
        std::optional<double> auxiliaryLeft;
        std::optional<double> auxiliaryRight;
        bool isMain = false;

        // Qt reports no housing and no auxiliary areas, so every display reads with safeTop 0.
        static Screen from(const QScreen& screen);
        bool operator==(const Screen&) const = default;
    };

    Style style = Style::pill;
    QRectF screenFrame;
    double rowHeight = 0;
    double cutoutWidth = 0;
    double top = 0;

    // The first display with a housing and both auxiliary areas, else a pill on the primary
    // display (the first when none is marked); none without displays.
    static std::optional<NotchGeometry> resolve(const std::vector<Screen>& screens);
    // Every display the application knows of, primary first as the system lists them.
    static std::vector<Screen> currentScreens();

    double islandWidth() const { return cutoutWidth + 208; }
    double collapsedHeight() const { return rowHeight + 4; }
    // The panel keeps a transparent margin of 40 around the open island for its shadow. The
    // island may be wider than its resting width, and its details taller than 180, where larger
    // text needs the room.
    QRectF panelFrame(bool expanded) const { return panelFrame(expanded, islandWidth(), 180); }
    QRectF panelFrame(bool expanded, double shapeWidth, double detailsHeight) const;

    bool operator==(const NotchGeometry&) const = default;
};

} // namespace korvane
