#pragma once

#include "Concurrency/Event.h"
#include "KorvaneCore/geo/Geo.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace korvane {

// A thing placed on a map at a coordinate. Moving it through setCoordinate moves its view.
class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;

    GeoPoint coordinate() const { return coordinate_; }
    void setCoordinate(const GeoPoint& coordinate);
    virtual std::string title() const { return {}; }
    // Tells the map that what the annotation's view would show of it changed (its view, when it
    // has one, is configured again by whoever changed it): the map keeps how the views of
    // annotations drawn inside a cluster collide, and asks a new view once told.
    void changed();

    // Told of every move and change: the map that shows the annotation follows it here.
    Event<MapAnnotation&> onChange;

protected:
    explicit MapAnnotation(GeoPoint coordinate)
        : coordinate_(coordinate) {}

private:
    GeoPoint coordinate_;
};

// Annotations that collide on screen and share a clustering identifier, shown as one; the map makes
// them and stands them at their first (most important) member.
class MapClusterAnnotation : public MapAnnotation {
public:
    MapClusterAnnotation(std::string clusteringIdentifier, std::vector<MapAnnotation*> members);
    const std::string& clusteringIdentifier() const { return clusteringIdentifier_; }
    const std::vector<MapAnnotation*>& members() const { return members_; }

private:
    std::string clusteringIdentifier_;
    std::vector<MapAnnotation*> members_;
};

enum class MapDragState { none, starting, dragging, canceling, ending };

// The widget of one annotation on the map. The map sizes nothing: the view sets its own size and
// is centred on its annotation's point (plus its centre offset). Views are kept by reuse
// identifier and handed to another annotation once theirs leaves the screen or is drawn inside a
// cluster; what the map reads of a view to cluster it (priority, clustering identifier, collision
// radius, centre offset) follows its annotation and selection alone, as the map keeps it while
// the annotation has no view.
class MapAnnotationView : public QWidget {
public:
    MapAnnotationView(MapAnnotation* annotation, std::string cellKind);

    const std::string& cellKind() const { return cellKind_; }
    MapAnnotation* annotation() const { return annotation_; }
    virtual void setAnnotation(MapAnnotation* annotation) { annotation_ = annotation; }
    // Before the view is shown for its annotation, and before it goes back for reuse.
    virtual void prepareForDisplay() {}
    virtual void prepareForReuse() {}

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

    float displayPriority() const { return displayPriority_; }
    void setDisplayPriority(float priority) { displayPriority_ = priority; }
    const std::string& clusteringIdentifier() const { return clusteringIdentifier_; }
    void setClusteringIdentifier(std::string identifier) { clusteringIdentifier_ = std::move(identifier); }
    // Higher stands above lower.
    float zPriority() const { return zPriority_; }
    void setZPriority(float priority) { zPriority_ = priority; }
    QPointF centerOffset() const { return centerOffset_; }
    void setCenterOffset(QPointF offset) { centerOffset_ = offset; }
    // The radius of the collision circle: half the smaller side unless set.
    double collisionRadius() const;
    void setCollisionRadius(double radius) { collisionRadius_ = radius; }

    bool isDraggable() const { return draggable_; }
    void setDraggable(bool draggable) { draggable_ = draggable; }
    MapDragState dragState() const { return dragState_; }
    void setDragState(MapDragState state) { dragState_ = state; }

    // Whether a click at the point (in the view's coordinates) is the view's; everywhere in its
    // rectangle unless overridden, so transparent parts can let clicks through to the map.
    virtual bool hits(const QPoint& point) const { return rect().contains(point); }

protected:
    // Paints a look shared by the views of one class with the same `look` (and size, and the
    // device's scale) from a picture drawn once: a map paints hundreds of views on every frame it
    // moves. `look` stands for everything the drawing depends on besides those, the appearance
    // too, each value packed into it whole (not hashed), so that two looks never share a picture.
    void paintCached(QPainter& painter, std::uint64_t look, const std::function<void(QPainter&)>& draw) const;

private:
    MapAnnotation* annotation_;
    std::string cellKind_;
    bool selected_ = false;
    float displayPriority_ = 500;
    std::string clusteringIdentifier_;
    float zPriority_ = 500;
    QPointF centerOffset_;
    double collisionRadius_ = 0;
    bool draggable_ = false;
    MapDragState dragState_ = MapDragState::none;
};

// The plain view of a cluster: a disc with the number of its members.
class MapClusterAnnotationView : public MapAnnotationView {
public:
    static constexpr const char* cellKindDefault = "cluster";
    MapClusterAnnotationView(MapAnnotation* annotation, std::string cellKind);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The plain view of an annotation without one of its own: a small accent dot.
class MapMarkerView : public MapAnnotationView {
public:
    MapMarkerView(MapAnnotation* annotation, std::string cellKind);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An annotation that is only a point and a title.
class MapPointAnnotation : public MapAnnotation {
public:
    explicit MapPointAnnotation(GeoPoint coordinate, std::string title = {})
        : MapAnnotation(coordinate)
        , title_(std::move(title)) {}
    std::string title() const override { return title_; }

private:
    std::string title_;
};

} // namespace korvane
