#pragma once

#include "KorvaneCore/geo/Geo.h"

#include <QPointF>
#include <QSizeF>

namespace korvane {

// What a map shows: its centre and how many degrees of latitude and longitude it spans.
struct MapRegion {
    GeoPoint center;
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const MapRegion&) const = default;
};

// A Web-Mercator view of the world on square tiles of 256 points: a centre and a zoom level (2^zoom
// tiles across the world, fractional between levels) over a viewport of points. Longitudes repeat
// left and right of the world; latitudes end at the projection's edge (about ±85.05°).
struct MapCamera {
    static constexpr double tileSize = 256;
    static constexpr double maxLatitude = 85.0511287798066;
    static constexpr double minZoom = 0;
    static constexpr double maxZoom = 20;

    GeoPoint center;
    double zoom = 2;
    QSizeF viewport;

    bool operator==(const MapCamera&) const = default;

    static double worldSize(double zoom);
    // Points from the world's top-left corner at the zoom; x in 0 ..< worldSize for longitudes in
    // -180 ..< 180.
    static QPointF project(const GeoPoint& point, double zoom);
    static GeoPoint unproject(const QPointF& world, double zoom);

    // Where the coordinate lies in the viewport, on the copy of the world nearest the centre.
    QPointF pointFor(const GeoPoint& point) const;
    // pointFor for many points at one camera: each point projected to the zoom-0 world once
    // (project(point, 0)), the camera's part worked out once.
    struct Projector {
        QPointF middle; // the centre in the zoom-0 world
        double scale = 1;
        QPointF half; // the middle of the viewport
        QPointF pointFor(const QPointF& world) const;
    };
    Projector projector() const;
    // The coordinate under a point of the viewport, its longitude wrapped into -180 ..< 180.
    GeoPoint coordinateFor(const QPointF& point) const;
    // The world point of the viewport's top-left corner (x may lie outside the world).
    QPointF origin() const;

    // The region the viewport shows: the spans from edge to edge through the centre.
    MapRegion region() const;
    // The camera over the same viewport that shows all of the region with its centre in the middle:
    // the deeper of the two zooms that fit its spans, within minZoom ... maxZoom.
    static MapCamera fitting(const MapRegion& region, QSizeF viewport);
    // The camera at another zoom that keeps the coordinate under `anchor` where it is.
    MapCamera zoomedAbout(double newZoom, const QPointF& anchor) const;
    // The camera moved by the points the content was dragged.
    MapCamera panned(const QPointF& delta) const;
    // The same camera with its zoom within limits, its centre's longitude wrapped and its latitude
    // kept inside the projection.
    MapCamera normalized() const;

    // Metres one point spans at the centre's latitude.
    double metresPerPoint() const;
};

} // namespace korvane
