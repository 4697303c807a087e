/*
 * Turns an overlay's coordinates into one unbroken run of viewport points, then fills and strokes
 * it, leaving the painter's state as it was.
 */
#include "KorvaneApp/Widgets/MapOverlays.h"

#include <QPen>
#include <cmath>

namespace korvane {

QPolygonF overlayPoints(const MapOverlay& overlay, const MapCamera& camera) {
    QPolygonF points;
    const double world = MapCamera::worldSize(camera.zoom);
    for (const GeoPoint& point : overlay.points()) {
        QPointF at = camera.pointFor(point);
        if (!points.isEmpty()) {
            // pointFor picks the copy by the centre alone, so neighbours can land a world apart:
            // at zoom 0 (world 256), x 250 then 10 gives dx -240, which rounds to -1 world and
            // moves the point to 266.
            const double dx = at.x() - points.back().x();
            at.rx() -= std::round(dx / world) * world;
        }
        points.push_back(at);
    }
    return points;
}

void paintOverlay(QPainter& painter, const MapOverlay& overlay, const MapOverlayStyle& style,
                  const MapCamera& camera, const QWidget* widget) {
    const QPolygonF points = overlayPoints(overlay, camera);
    if (points.size() < 2) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (style.stroke && style.lineWidth > 0) {
        QPen pen(style.stroke->resolve(widget), style.lineWidth);
        pen.setCapStyle(style.cap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (!style.dashPattern.empty()) {
            // Qt measures dashes in line widths.
            QList<qreal> dashes;
            for (double length : style.dashPattern) {
                dashes.push_back(length / style.lineWidth);
            }
            pen.setDashPattern(dashes);
        }
        painter.setPen(pen);
    } else {
        // Otherwise the caller's pen would still draw an outline.
        painter.setPen(Qt::NoPen);
    }
    if (overlay.kind() == MapOverlay::Kind::polygon) {
        painter.setBrush(style.fill ? QBrush(style.fill->resolve(widget)) : QBrush(Qt::NoBrush));
        painter.drawPolygon(points);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(points);
    }
    painter.restore();
}

} // namespace korvane
