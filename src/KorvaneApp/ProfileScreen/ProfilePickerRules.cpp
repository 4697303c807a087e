/*
 * Stateless arithmetic behind the image picker's layout and zoom: each result depends on the
 * arguments and shared constants alone, so the calls need no order.
 */
#include "KorvaneApp/ProfileScreen/ProfilePickerRules.h"

#include <algorithm>
#include <cmath>

namespace korvane {

double pickerSheetWidth(std::optional<double> windowWidth) {
    constexpr double widest = 760;
    if (!windowWidth) {
        return widest;
    }
    return std::min(*windowWidth - 32, widest);
}

double chooserTileSide(double width) {
    return std::max((width - 2 * chooserColumnGap) / 3, 1.0);
}

double chooserGridHeight(double width, std::size_t photos) {
    // Rounds up to whole rows: at width 324 a row is 100 + 30 = 130, so 4 photos make 2 rows and
    // 272, while 7 make 3 rows and 414, cut to 320.
    const std::size_t rows = (photos + 2) / 3;
    const double row = (std::max(width, 1.0) - 2 * chooserColumnGap) / 3 + chooserNameHeight;
    // `rows` is unsigned, so without this test zero photos would wrap `rows - 1` to a huge number.
    const double gaps = photos > 0 ? double(rows - 1) : 0;
    return std::min(std::max(row * double(rows) + chooserColumnGap * gaps, 0.0), chooserGridLimit);
}

QRectF cropPreviewRect(ProfileImageKind kind, const QSizeF& full, const QSizeF& preview,
                       CropPosition position, const QRectF& bounds) {
    const CropGeometry crop = ProfileImaging::cropGeometry(kind, full.width(), full.height(), position.x,
                                                           position.y, position.zoom);
    if (full.width() <= 0 || crop.width <= 0 || crop.height <= 0) {
        return {};
    }
    // `s` turns full-image pixels into preview pixels. With full width 2000, preview 500, crop
    // width 1000 and bounds 250 wide, `s` is 0.25 and `kx` is 1; a crop left of 400 shifts the
    // picture 100 to the left.
    const double s = preview.width() / full.width();
    const double kx = bounds.width() / (s * crop.width);
    const double ky = bounds.height() / (s * crop.height);
    return QRectF(bounds.left() - kx * s * crop.left, bounds.top() - ky * s * crop.top, kx * preview.width(),
                  ky * preview.height());
}

double wheelZoom(double zoom, int angleDelta) {
    return std::clamp(zoom + 0.1 * angleDelta / 120.0, 1.0, 5.0);
}

double pinchZoom(double zoom, double fraction) {
    return std::clamp(zoom * (1 + fraction), 1.0, 5.0);
}

} // namespace korvane
