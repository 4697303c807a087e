/*
 * Computes the rectangles of the island's parts from the notch placement, the height drawn now and
 * what is shown; nothing is kept between calls.
 */
#include "KorvaneApp/Surfaces/NotchIslandLayout.h"

#include <algorithm>
#include <cmath>

namespace korvane {

NotchIslandLayout NotchIslandLayout::compute(const NotchGeometry& geometry, double viewWidth,
                                             double islandHeight, bool checking, int tiles) {
    NotchIslandLayout l;
    const double w = geometry.islandWidth();
    const double row = geometry.rowHeight;
    l.island = QRectF(std::round((viewWidth - w) / 2), 0, w, islandHeight);
    l.glyph = QRectF(14, (row - 14) / 2, 14, 14);
    l.headline = QRectF(35, (row - 16) / 2, 69, 16);
    // The headline ends at 35 + 69 = 104 and the figure starts at that plus the cutout's width, so
    // a gap as wide as the cutout stays between them.
    l.figure = QRectF(geometry.cutoutWidth + 104, (row - 16) / 2, 90, 16);
    l.track = QRectF(0, row, w, 4);
    l.details = QRectF(0, row + 4, w, 180);

    const double d = w - 32;
    l.eyebrow = QRectF(16, 10, d, 14);
    l.detailText = QRectF(16, 32, d, 45);
    const double g = (d - 16) / 3;
    for (int i = 0; i < 3; ++i)
        l.stats[static_cast<std::size_t>(i)] = QRectF(16 + i * (g + 8), 32, g, 37);
    const double e = checking ? 85 : 77;
    l.bodyBar = QRectF(16, e, d, 3);
    l.speed = QRectF(16, e + 11, d, 14);
    l.nowHeader = QRectF(16, 113, d, 12);
    for (int i = 0; i < tiles; ++i)
        l.thumbnails.emplace_back(16 + 46 * i, 130, 38, 38);
    l.hint = QRectF(w - 136, 155, 120, 13);
    // Each tile takes 46, so with 3 tiles the idle text starts at 154. It ends 10 before the hint,
    // and a narrow island gives it width 0 rather than a negative one.
    const double x0 = tiles > 0 ? 16 + 46 * tiles : 16;
    l.idle = QRectF(x0, 142, std::max(0.0, w - 146 - x0), 14);
    return l;
}

} // namespace korvane
