#pragma once

#include "KorvaneApp/Profile/ProfileImaging.h"

#include <QRectF>
#include <QSizeF>
#include <cstddef>
#include <optional>

namespace korvane {

// The picker sheet's width: 760 points, narrowed to leave 16 on each side of a smaller window.
double pickerSheetWidth(std::optional<double> windowWidth);

// The chooser's three columns: a tile's side for a grid `width` points wide (the name line adds
// 30 below it), and the height the grid takes for `photos` tiles, growing up to 320 and then
// scrolling.
inline constexpr double chooserColumnGap = 12;
inline constexpr double chooserNameHeight = 30;
inline constexpr double chooserGridLimit = 320;
double chooserTileSide(double width);
double chooserGridHeight(double width, std::size_t photos);

// Where the crop canvas draws the preview picture of a working image of `fullWidth` pixels so
// that the crop rectangle fills `bounds` exactly (the rest falls outside the canvas's shape).
QRectF cropPreviewRect(ProfileImageKind kind, const QSizeF& full, const QSizeF& preview,
                       CropPosition position, const QRectF& bounds);

// A wheel turn over the canvas: a step (120 units of angle) zooms in or out by 0.1.
double wheelZoom(double zoom, int angleDelta);
// A pinch: the zoom grows by the gesture's fraction.
double pinchZoom(double zoom, double fraction);

} // namespace korvane
