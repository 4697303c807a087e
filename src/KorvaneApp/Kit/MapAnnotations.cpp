/*
 * Supplies the annotations a map places and the widgets that draw them. An annotation reports its
 * moves through a callback, and a cluster annotation carries the members its view counts. The
 * views paint accent-coloured circles with a white outline, and give the radius used to tell
 * whether they collide.
 */
#include "KorvaneApp/Kit/MapAnnotations.h"

#include "KorvaneApp/Kit/Brand.h"

#include <QPainter>
#include <algorithm>

namespace korvane {

void MapAnnotation::setCoordinate(const GeoPoint& coordinate) {
    // Setting the same place again returns before the callback, and the new value is stored first
    // so that the callback reads it.
    if (coordinate == coordinate_)
        return;
    coordinate_ = coordinate;
    if (moved_)
        moved_(*this);
}

// The cluster sits at its first member's coordinate, not at an average. The base reads that member
// before the vector is moved into the field.
MapClusterAnnotation::MapClusterAnnotation(std::string clusteringIdentifier,
                                           std::vector<MapAnnotation*> members)
    : MapAnnotation(members.empty() ? GeoPoint{} : members.front()->coordinate())
    , clusteringIdentifier_(std::move(clusteringIdentifier))
    , members_(std::move(members)) {}

MapAnnotationView::MapAnnotationView(MapAnnotation* annotation, std::string reuseIdentifier)
    : annotation_(annotation)
    , reuseIdentifier_(std::move(reuseIdentifier)) {
    // The map hit-tests its views itself, so clicks in their transparent parts reach it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MapAnnotationView::setSelected(bool selected, bool) {
    // Selection changes no look here, and the second argument is ignored.
    selected_ = selected;
}

double MapAnnotationView::collisionRadius() const {
    if (collisionRadius_ > 0)
        return collisionRadius_;
    // Without a positive radius of its own, a view uses half its shorter side at its current size:
    // 36 by 36 gives 18.
    return std::min(width(), height()) / 2.0;
}

MapClusterAnnotationView::MapClusterAnnotationView(MapAnnotation* annotation, std::string reuseIdentifier)
    : MapAnnotationView(annotation, std::move(reuseIdentifier)) {
    setDisplayPriority(750);
    resize(36, 36);
}

void MapClusterAnnotationView::paintEvent(QPaintEvent*) {
    // With an annotation of another kind the cast gives null and the circle shows 0.
    auto* cluster = dynamic_cast<MapClusterAnnotation*>(annotation());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Brand::accent().resolve(this));
    // The outline, 2 wide, is centred on the ellipse's edge, so an inset of 1 keeps it from being
    // cut off at the widget's border.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setPen(Brand::onAccent().resolve(this));
    painter.setFont(Brand::monoFont(11, FontWeight::semibold()).qfont());
    painter.drawText(rect(), Qt::AlignCenter,
                     QString::number(cluster ? static_cast<qlonglong>(cluster->members().size()) : 0));
}

MapMarkerView::MapMarkerView(MapAnnotation* annotation, std::string reuseIdentifier)
    : MapAnnotationView(annotation, std::move(reuseIdentifier)) {
    resize(16, 16);
}

void MapMarkerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Brand::accent().resolve(this));
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

} // namespace korvane
