#pragma once

#include "KorvaneApp/Surfaces/NotchGeometry.h"

#include <QRectF>
#include <array>
#include <vector>

namespace korvane {

// Where every part of the upload island goes, from the placement and what is shown. The island
// is placed in its panel; the rows are in the island's coordinates and the details' parts in
// the details' coordinates, all top-down.
struct NotchIslandLayout {
    QRectF island;
    QRectF glyph, headline, figure, track, details;
    QRectF eyebrow, detailText;
    std::array<QRectF, 3> stats;
    QRectF bodyBar, speed, nowHeader, hint, idle;
    std::vector<QRectF> thumbnails;

    // `checking`: the detail text stands where the counters would. `islandHeight` is the height
    // drawn now (it moves between the collapsed and the open height while the island opens).
    static NotchIslandLayout compute(const NotchGeometry& geometry, double viewWidth, double islandHeight,
                                     bool checking, int tiles);
};

} // namespace korvane
