#include "KorvaneApp/Surfaces/UploadIslandLayout.h"

#include <algorithm>
#include <cmath>

namespace korvane {

UploadIslandLayout UploadIslandLayout::compute(const UploadIslandGeometry& geometry, double viewWidth,
                                               double islandHeight, bool checking, int tiles,
                                               const Fit& fit) {
    UploadIslandLayout l;
    const double row = geometry.rowHeight;
    const double cutout = geometry.cutoutWidth;
    const double hintWidth = std::max(120.0, fit.hint);
    // Never wider than the display leaves room for with the open panel's margins.
    const double widest = std::max(geometry.islandWidth(), geometry.screenFrame.width() - 80);
    // Whole wings, so that every part stands on whole points. The resting island has wings of
    // 104: the headline from 35 to the cut-out, the figure from the cut-out to 14 short of the
    // edge. Wider texts widen both wings alike, so that the cut-out stays in the middle; the
    // details' texts widen the island only while it is open.
    auto wingFor = [&](double wanted) { return std::ceil((std::min(wanted, widest) - cutout) / 2); };
    const double rowWing = wingFor(cutout + 2 * std::max({104.0, 35 + fit.headline, 14 + fit.figure}));
    const double openWing =
        std::max(rowWing, wingFor(32 + std::max({fit.eyebrow, fit.speed, fit.nowHeader, fit.idle,
                                                 3 * fit.stat + 16, hintWidth})));
    l.islandWidth = cutout + 2 * rowWing;
    l.openWidth = cutout + 2 * openWing;

    // The details, top-down at the open width, each line as tall as its text needs and the
    // resting gaps between them.
    const double w = l.openWidth;
    const double d = w - 32;
    l.eyebrow = QRectF(16, 10, d, std::max(14.0, fit.eyebrowLine));
    const double top = l.eyebrow.bottom() + 8;
    l.detailText = QRectF(16, top, d, std::max(45.0, fit.detailHeight ? fit.detailHeight(d) : 0.0));
    const double g = (d - 16) / 3;
    const double statHeight = std::max(37.0, fit.statHeight);
    for (int i = 0; i < 3; ++i) {
        l.stats[static_cast<std::size_t>(i)] = QRectF(16 + i * (g + 8), top, g, statHeight);
    }
    const double e = (checking ? l.detailText.bottom() : top + statHeight) + 8;
    l.bodyBar = QRectF(16, e, d, 3);
    l.speed = QRectF(16, e + 11, d, std::max(14.0, fit.speedLine));
    l.nowHeader = QRectF(16, std::max(113.0, l.speed.bottom() + 3), d, std::max(12.0, fit.nowHeaderLine));
    const double tilesTop = l.nowHeader.bottom() + 5;
    for (int i = 0; i < tiles; ++i) {
        l.thumbnails.emplace_back(16 + 46 * i, tilesTop, 38, 38);
    }
    const double hintLine = std::max(13.0, fit.hintLine);
    l.hint = QRectF(w - 16 - hintWidth, tilesTop + 38 - hintLine, hintWidth, hintLine);
    const double x0 = tiles > 0 ? 16 + 46 * tiles : 16;
    const double idleLine = std::max(14.0, fit.idleLine);
    const double beside = std::max(0.0, l.hint.left() - 10 - x0);
    if (fit.idle <= beside || tiles > 0) {
        l.idle = QRectF(x0, tilesTop + (38 - idleLine) / 2, beside, idleLine);
    } else { // too long to stand beside the hint: the line above it, across the details
        l.idle = QRectF(16, l.hint.top() - 1 - idleLine, d, idleLine);
    }
    l.detailsHeight = std::max(180.0, tilesTop + 38 + 12);

    // Opening, the island grows from its collapsed to its open width as it grows in height.
    const double collapsed = row + 4;
    const double progress = std::clamp((islandHeight - collapsed) / l.detailsHeight, 0.0, 1.0);
    const double wing = std::round(rowWing + progress * (openWing - rowWing));
    const double shown = cutout + 2 * wing;
    l.island = QRectF(std::round((viewWidth - shown) / 2), 0, shown, islandHeight);
    const double rowLine = std::max(16.0, fit.rowLine);
    l.glyph = QRectF(14, (row - 14) / 2, 14, 14);
    l.headline = QRectF(35, (row - rowLine) / 2, wing - 35, rowLine);
    l.figure = QRectF(cutout + wing, (row - rowLine) / 2, wing - 14, rowLine);
    l.track = QRectF(0, row, shown, 4);
    l.details = QRectF(0, row + 4, w, l.detailsHeight);
    return l;
}

} // namespace korvane
