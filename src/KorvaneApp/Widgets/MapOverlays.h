#pragma once

#include "KorvaneApp/Widgets/MapCamera.h"
#include "UI/DynamicColor.h"

#include <QPainter>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A shape drawn on the map above the tiles and under the annotations.
class MapOverlay {
public:
    enum class Kind { polygon, polyline };
    MapOverlay(Kind kind, std::vector<GeoPoint> points, std::string title = {})
        : kind_(kind)
        , points_(std::move(points))
        , title_(std::move(title)) {}
    virtual ~MapOverlay() = default;

    Kind kind() const { return kind_; }
    const std::vector<GeoPoint>& points() const { return points_; }
    const std::string& title() const { return title_; }

private:
    Kind kind_;
    std::vector<GeoPoint> points_;
    std::string title_;
};

// How an overlay is painted: its fill (polygons) and its stroke, the dash pattern in points (on,
// off, …; empty for a solid line) and the cap of its ends.
struct MapOverlayStyle {
    std::optional<DynamicColor> fill;
    std::optional<DynamicColor> stroke;
    double lineWidth = 1;
    std::vector<double> dashPattern;
    Qt::PenCapStyle cap = Qt::FlatCap;
};

// The overlay's points in the viewport, each on the copy of the world nearest the previous one,
// so a shape across longitude 180 is drawn whole.
QPolygonF overlayPoints(const MapOverlay& overlay, const MapCamera& camera);
// Paints the overlay with the style, its colours resolved for the appearance of `widget`.
void paintOverlay(QPainter& painter, const MapOverlay& overlay, const MapOverlayStyle& style,
                  const MapCamera& camera, const QWidget* widget);

} // namespace korvane
