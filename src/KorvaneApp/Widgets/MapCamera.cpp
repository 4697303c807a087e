#include "KorvaneApp/Widgets/MapCamera.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double earthRadius = 6378137; // the sphere of Web Mercator

// A camera never holds NaN: a longitude that is not finite puts it on the prime meridian.
double wrapLongitude(double longitude) {
    return std::isfinite(longitude) ? wrappedLongitude(longitude) : 0;
}

} // namespace

double MapCamera::worldSize(double zoom) {
    return tileSize * std::exp2(zoom);
}

QPointF MapCamera::project(const GeoPoint& point, double zoom) {
    const double size = worldSize(zoom);
    const double latitude = std::clamp(point.latitude, -maxLatitude, maxLatitude) * pi / 180;
    const double x = (point.longitude + 180) / 360 * size;
    const double y = (1 - std::log(std::tan(latitude) + 1 / std::cos(latitude)) / pi) / 2 * size;
    return {x, y};
}

GeoPoint MapCamera::unproject(const QPointF& world, double zoom) {
    const double size = worldSize(zoom);
    const double longitude = world.x() / size * 360 - 180;
    const double n = pi * (1 - 2 * world.y() / size);
    const double latitude = std::atan(std::sinh(n)) * 180 / pi;
    return {latitude, longitude};
}

QPointF MapCamera::origin() const {
    return project(center, zoom) - QPointF(viewport.width() / 2, viewport.height() / 2);
}

QPointF MapCamera::pointFor(const GeoPoint& point) const {
    return projector().pointFor(project(point, 0));
}

MapCamera::Projector MapCamera::projector() const {
    return {project(center, 0), std::exp2(zoom), QPointF(viewport.width() / 2, viewport.height() / 2)};
}

QPointF MapCamera::Projector::pointFor(const QPointF& world) const {
    // The copy of the point nearest the centre, so pins near longitude 180 stay beside the view.
    double dx = world.x() - middle.x();
    dx -= std::round(dx / tileSize) * tileSize;
    return {half.x() + dx * scale, half.y() + (world.y() - middle.y()) * scale};
}

GeoPoint MapCamera::coordinateFor(const QPointF& point) const {
    GeoPoint coordinate = unproject(origin() + point, zoom);
    coordinate.longitude = wrapLongitude(coordinate.longitude);
    return coordinate;
}

MapRegion MapCamera::region() const {
    const QPointF o = origin();
    const double top = unproject(QPointF(0, o.y()), zoom).latitude;
    const double bottom = unproject(QPointF(0, o.y() + viewport.height()), zoom).latitude;
    const double longitudeDelta = std::min(viewport.width() / worldSize(zoom) * 360, 360.0);
    return {center, top - bottom, longitudeDelta};
}

MapCamera MapCamera::fitting(const MapRegion& region, QSizeF viewport) {
    MapCamera camera{region.center, maxZoom, viewport};
    const double width = std::max(viewport.width(), 1.0);
    const double height = std::max(viewport.height(), 1.0);
    double zoom = maxZoom;
    if (region.longitudeDelta > 0) {
        zoom = std::min(zoom, std::log2(width * 360 / (tileSize * region.longitudeDelta)));
    }
    if (region.latitudeDelta > 0) {
        const double north = std::min(region.center.latitude + region.latitudeDelta / 2, maxLatitude);
        const double south = std::max(region.center.latitude - region.latitudeDelta / 2, -maxLatitude);
        // The spread in projected units at zoom 0 (the world one tile), twice the longer of the two
        // halves: the centre stays in the middle, and Mercator stretches the half nearer a pole.
        const double middle = project(region.center, 0).y();
        const double spread =
            2 * std::max(middle - project({north, 0}, 0).y(), project({south, 0}, 0).y() - middle);
        if (spread > 0) {
            zoom = std::min(zoom, std::log2(height / spread));
        }
    }
    camera.zoom = std::isfinite(zoom) ? zoom : minZoom;
    return camera.normalized();
}

MapCamera MapCamera::zoomedAbout(double newZoom, const QPointF& anchor) const {
    const GeoPoint under = coordinateFor(anchor);
    MapCamera camera = *this;
    camera.zoom = std::clamp(newZoom, minZoom, maxZoom);
    // Keep `under` at `anchor`: the centre sits the anchor's offset away from it at the new zoom.
    QPointF world = project(under, camera.zoom);
    const QPointF offset = anchor - QPointF(viewport.width() / 2, viewport.height() / 2);
    camera.center = unproject(world - offset, camera.zoom);
    return camera.normalized();
}

MapCamera MapCamera::panned(const QPointF& delta) const {
    MapCamera camera = *this;
    camera.center = unproject(project(center, zoom) - delta, zoom);
    return camera.normalized();
}

MapCamera MapCamera::normalized() const {
    MapCamera camera = *this;
    camera.zoom = std::isfinite(zoom) ? std::clamp(zoom, minZoom, maxZoom) : minZoom;
    camera.center.longitude = wrapLongitude(center.longitude);
    double latitude = std::isfinite(center.latitude) ? center.latitude : 0;
    latitude = std::clamp(latitude, -maxLatitude, maxLatitude);
    // The viewport stays inside the world from top to bottom when the world is tall enough.
    const double size = worldSize(camera.zoom);
    const double half = viewport.height() / 2;
    const double y = project({latitude, 0}, camera.zoom).y();
    if (size >= viewport.height()) {
        latitude = unproject(QPointF(0, std::clamp(y, half, size - half)), camera.zoom).latitude;
    } else {
        latitude = 0;
    }
    camera.center.latitude = latitude;
    return camera;
}

double MapCamera::metresPerPoint() const {
    return std::cos(center.latitude * pi / 180) * 2 * pi * earthRadius / worldSize(zoom);
}

} // namespace korvane
