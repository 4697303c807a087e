#pragma once

#include <QRectF>
#include <optional>
#include <vector>

class QScreen;

namespace korvane {

// Where the upload island sits and how large it is, in the window system's coordinates (y grows
// downward, so `top` is the smallest y of the island). A display with a camera housing in its
// top strip would carry the island's wings beside the housing; every other display gets a
// floating pill. The pill never sits on a window's controls: where the desktop keeps a strip at
// the top of the display for its panel, the pill lies in that strip (no window reaches there);
// elsewhere it floats near the top, out of the way of the focused window's title bar, menus and
// toolbar (beside them, or else below them). A plain value.
struct UploadIslandGeometry {
    // `notch` names a shape, not a product: the island around a cut-out in the screen's top edge
    // (a camera housing), as opposed to the floating pill.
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
    // The x the island is centred on (the display's middle unless it keeps out of a window's way).
    double centreX = 0;

    // A top strip at least this high is the panel's, and holds the pill.
    static constexpr double shortestStrip = 20;
    // How far below its title bar a window's menus and toolbar reach, as far as the island can
    // tell of a window of another application.
    static constexpr double controlsDepth = 112;
    // Where the focused window's title bar, menus and toolbar are: its frame's top down to
    // `controlsDepth` below the top of its own area.
    static QRectF windowControls(const QRectF& frame, const QRectF& client);

    // The first display with a housing and both auxiliary areas, else a pill on the primary
    // display (the first when none is marked), kept out of `keepClear` (the windows' title bars,
    // menus and toolbars: the focused window's first); none without displays. Where no spot near
    // the top is clear of all of them, the first is kept clear.
    static std::optional<UploadIslandGeometry> resolve(const std::vector<Screen>& screens,
                                                       const std::vector<QRectF>& keepClear = {});
    // The placement clear of `window` (the application's own window in front, whose content the
    // island never covers), for an island `width` wide at rest: unchanged where it is clear of it
    // already; else above the window in the middle, or at the same height beside it, the nearer
    // side first, on the display; none where the display's top has no room outside the window.
    std::optional<UploadIslandGeometry> outside(const QRectF& window, double width) const;
    // Every display the application knows of, primary first as the system lists them.
    static std::vector<Screen> currentScreens();

    double islandWidth() const { return cutoutWidth + 208; }
    double collapsedHeight() const { return rowHeight + 4; }
    // The panel keeps a transparent margin of 40 around the open island for its shadow. The
    // island may be wider than its resting width, and its details taller than 180, where larger
    // text needs the room.
    QRectF panelFrame(bool expanded) const { return panelFrame(expanded, islandWidth(), 180); }
    QRectF panelFrame(bool expanded, double shapeWidth, double detailsHeight) const;

    bool operator==(const UploadIslandGeometry&) const = default;
};

} // namespace korvane
