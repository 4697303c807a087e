#pragma once

#include "KorvaneApp/Surfaces/UploadIslandGeometry.h"

#include <QRectF>
#include <array>
#include <functional>
#include <vector>

namespace korvane {

// What the texts on show need, measured with the fonts in use: the widths of the one-line
// texts and the heights of their lines. Larger desktop text needs more than the resting
// sizes; the island then grows (its wings wider, its details taller) rather than cut a word.
struct UploadIslandFit {
    double headline = 0, figure = 0;
    double eyebrow = 0, speed = 0, nowHeader = 0, idle = 0, hint = 0;
    // The widest counter (its caption, or its number with the dot beside it).
    double stat = 0;
    double rowLine = 0, eyebrowLine = 0, speedLine = 0, nowHeaderLine = 0, idleLine = 0, hintLine = 0;
    double statHeight = 0;
    // The detail text's wrapped height at a width of the details' column.
    std::function<double(double)> detailHeight;
};

// Where every part of the upload island goes, from the placement and what is shown. The island
// is placed in its panel; the rows are in the island's coordinates and the details' parts in
// the details' coordinates, all top-down.
struct UploadIslandLayout {
    using Fit = UploadIslandFit;

    QRectF island;
    QRectF glyph, headline, figure, track, details;
    QRectF eyebrow, detailText;
    std::array<QRectF, 3> stats;
    QRectF bodyBar, speed, nowHeader, hint, idle;
    std::vector<QRectF> thumbnails;
    // The widths the texts need collapsed (the row's) and open (the details' too), and the
    // details' height (at least the resting 180).
    double islandWidth = 0;
    double openWidth = 0;
    double detailsHeight = 180;

    // `checking`: the detail text stands where the counters would. `islandHeight` is the height
    // drawn now (it moves between the collapsed and the open height while the island opens).
    static UploadIslandLayout compute(const UploadIslandGeometry& geometry, double viewWidth,
                                      double islandHeight, bool checking, int tiles, const Fit& fit = {});
};

} // namespace korvane
