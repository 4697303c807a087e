/*
 * Shows a movable map: tiles or a graticule, overlays, a scale, and annotations as child widgets.
 * Camera changes from input, the zoom buttons and setRegion end in applyCamera, which lays out the
 * annotations and repaints; animated ones get there frame by frame through a flight. Each layout
 * projects the entries, groups those that collide, puts away the views no longer needed and shows
 * the rest, reusing views where it can. Views are moved without repainting themselves, so a layout
 * that changed something must be followed by one update of the whole map. The client hears through
 * settle when the region has come to rest.
 */
#include "KorvaneApp/Widgets/TileMapView.h"

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/MapClustering.h"
#include "KorvaneApp/Widgets/MapTileLayer.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGestureEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

namespace korvane {

namespace {

// How far past the edges views are kept, so pins slide in whole.
constexpr double viewMargin = 64;
// A press that moves less than this is a click.
constexpr double clickSlop = 4;

const DynamicColor& mapBackground() {
    static const DynamicColor colour = Brand::dynamicColor(0xEEF0F2, 0x1B1C1E);
    return colour;
}
const DynamicColor& graticuleColour() {
    static const DynamicColor colour = Brand::dynamicColor(0xD6DADF, 0x2E3034);
    return colour;
}

// A graticule step in degrees that puts lines about 80 to 200 points apart.
double graticuleStep(double degreesPerPoint) {
    static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5,
                                   1,     2,     5,     10,   15,   30,   45,  90};
    for (double step : steps) {
        // The steps rise, so the first that spans 80 points is the finest one allowed. At 0.01
        // degrees per point, 0.5 spans 50 points and is passed over, and 1 spans 100 and is taken.
        if (step / degreesPerPoint >= 80) {
            return step;
        }
    }
    // Zoomed out so far that even 90 degrees span less than 80 points, the lines simply stand
    // closer together.
    return 90;
}

// The zoom buttons: small square keys in the surface colour with the sign in ink.
class ZoomButton : public QAbstractButton {
public:
    ZoomButton(const char* sign, const char* name, QWidget* parent)
        : QAbstractButton(parent) {
        setText(QString::fromUtf8(sign));
        setAccessibleName(QString::fromUtf8(name));
        setToolTip(QString::fromUtf8(name));
        setFixedSize(28, 28);
        // Reached with Tab but not focused by a click, so using the buttons with the mouse does
        // not take the arrow and zoom keys away from the map.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Brand::surface().resolve(this);
        if (isDown()) {
            fill = blendColor(fill, Brand::textPrimary().resolve(this), 0.12);
        }
        painter.setPen(QPen(Brand::border().resolve(this), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setPen(Brand::textPrimary().resolve(this));
        painter.setFont(Brand::font(16, FontWeight::medium()).qfont());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// What the collision rules read of an annotation's view.
struct CollisionTraits {
    // Added to the annotation's point to find where it collides, just as showPlaced adds it to
    // find the centre of the view.
    QPointF centerOffset;
    double radius = 0;
    float displayPriority = 0;
    std::string clusteringIdentifier;
};

// Copies the values out of the view, so they remain usable after the view has been handed to
// another annotation.
CollisionTraits traitsOf(const MapAnnotationView& view) {
    return {view.centerOffset(), view.collisionRadius(), view.displayPriority(), view.clusteringIdentifier()};
}

// Views put back beyond this many of one kind are let go: a map zoomed out over thousands of pins
// would otherwise keep a widget for each one it ever showed alone.
constexpr std::size_t pooledAtMost = 256;

} // namespace

// An annotation on the map. Only one shown on its own (or selected, or dragged) has a view; one
// drawn inside a cluster, hidden or off screen keeps how its last view collided instead, so that
// clustering thousands of pins touches no widget of theirs.
struct TileMapView::Entry {
    // Shared with the caller, so the annotation lives at least as long as its entry.
    std::shared_ptr<MapAnnotation> annotation;
    // Null while the annotation has no view of its own. Once released, the same widget may serve
    // another annotation, so whoever releases it must also clear or drop this pointer.
    MapAnnotationView* view = nullptr;
    // Read afresh from the view on each layout while there is one. Without a view the last values
    // stand until the annotation changes, which empties them and makes the next layout ask again.
    std::optional<CollisionTraits> traits;
    // Where the annotation lies in the zoom-0 world, worked out again after it moves.
    bool projected = false;
    // Valid only while projected is true. Keeping the point at zoom 0 lets a pan or zoom place
    // thousands of entries without projecting each coordinate again.
    QPointF world;
    // The map following the annotation's changes: last, so that it ends first.
    Lifetime following;
};

// A group drawn as one pin. The map owns its annotation, which exists only as long as the group
// keeps the same members. placeGroups sets used on the clusters that still stand, and putAway
// drops the others.
struct TileMapView::Cluster {
    std::unique_ptr<MapClusterAnnotation> annotation;
    MapAnnotationView* view = nullptr;
    bool used = false;
};

// Takes the tile template from the process environment. When there is none, the options hold no
// tiles and the map draws its graticule instead.
TileMapView::Options TileMapView::configured(std::string* error) {
    Options options;
    options.tiles = TileURLTemplate::configured(processEnvironment(), error);
    return options;
}

TileMapView::TileMapView(Options options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , motion_(this) {
    motion_.onFrame = [this] { animationFrame(); };
    setFocusPolicy(Qt::StrongFocus);
    // Mouse moves arrive only while a button is held, which is when mouseMoveEvent has something
    // to do.
    setMouseTracking(false);
    // Qt does not clear the widget before painting, so paintEvent has to cover all of it; its
    // first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    grabGesture(Qt::PinchGesture);
    camera_.viewport = size();
    if (options_.tiles) {
        auto folder = options_.tileCache.empty() ? MapTileLayer::defaultCacheDirectory() : options_.tileCache;
        tiles_ = std::make_unique<MapTileLayer>(*options_.tiles, folder, [this] { update(); });
    }
    // The two kinds makeView falls back on when the client supplies no view. Registering a factory
    // under the same kind replaces the one set here.
    registerViewFactory("marker",
                        [](MapAnnotation* a, const std::string& id) { return new MapMarkerView(a, id); });
    registerViewFactory(
        MapClusterAnnotationView::cellKindDefault,
        [](MapAnnotation* a, const std::string& id) { return new MapClusterAnnotationView(a, id); });
    // A mouse wheel has no end event. The timer starts over with each turn, so the client is told
    // once, 200 ms after the last one.
    wheelSettle_ = new QTimer(this);
    wheelSettle_->setSingleShot(true);
    wheelSettle_->setInterval(200);
    connect(wheelSettle_, &QTimer::timeout, this, [this] { settle(false); });
    zoomInButton_ = new ZoomButton("+", "Zoom In", this);
    zoomOutButton_ = new ZoomButton("−", "Zoom Out", this);
    connect(zoomInButton_, &QAbstractButton::clicked, this, [this] { zoomIn(); });
    connect(zoomOutButton_, &QAbstractButton::clicked, this, [this] { zoomOut(); });
    placeButtons();
}

TileMapView::~TileMapView() {
    // The annotations may outlive the map: they stop telling it of their moves.
    for (const auto& entry : entries_) {
        entry->following.end();
    }
}

MapRegion TileMapView::region() const {
    // While the map has no size the region that was asked for is reported, so a caller reads back
    // what it set.
    if (pendingRegion_) {
        return *pendingRegion_;
    }
    return camera_.region();
}

MapRegion TileMapView::regionThatFits(const MapRegion& region) const {
    return MapCamera::fitting(region, camera_.viewport).region();
}

// A region set before the map has a size waits in pendingRegion_. One set before the first paint
// is also kept in undrawnRegion_, so that resizeEvent can fit it again to each new size until the
// map is drawn.
void TileMapView::setRegion(const MapRegion& region, bool animated) {
    if (!drawn_) {
        undrawnRegion_ = region;
    }
    if (camera_.viewport.isEmpty()) {
        // Fitted once the map has a size.
        pendingRegion_ = region;
        return;
    }
    setCamera(MapCamera::fitting(region, camera_.viewport), animated);
}

// The target always takes the map's own viewport and is normalised before it is compared with
// camera_, so a request that changes nothing starts no flight. The client is told even then. A
// flight that is replaced reports nothing itself, and the new one sets out from where the map
// stands at that moment.
void TileMapView::setCamera(const MapCamera& wanted, bool animated) {
    MapCamera target = wanted;
    target.viewport = camera_.viewport;
    target = target.normalized();
    stopAnimation();
    if (!animated || !motionAllowed(this) || target == camera_) {
        applyCamera(target);
        settle(false);
        return;
    }
    const MapCamera from = camera_;
    // The centre moves in world points of the lower zoom so the path is straight on screen.
    const double zoom = std::min(from.zoom, target.zoom);
    const QPointF a = MapCamera::project(from.center, zoom);
    QPointF b = MapCamera::project(target.center, zoom);
    const double world = MapCamera::worldSize(zoom);
    // Shifts the target by whole worlds so that the map flies the shorter way round. In a world
    // 1000 points wide, going from x 950 to x 50 gives a ratio of -0.9, rounded to -1, so the
    // target becomes 1050 and the flight covers 100 points instead of 900.
    b.rx() -= std::round((b.x() - a.x()) / world) * world;
    flight_ = Flight{from, target, a, b, zoom};
    // Only a progress value from 0 to 1 is animated; animationFrame turns it into a zoom and a
    // centre.
    motion_.add("region", Animation{.keyPath = "region",
                                    .from = {0},
                                    .to = {1},
                                    .duration = 0.3,
                                    .curve = TimingCurve::easeInEaseOut()});
}

// animationFrame does nothing without a flight, so the camera stays where the last frame left it.
void TileMapView::stopAnimation() {
    flight_.reset();
    motion_.removeAll();
}

void TileMapView::animationFrame() {
    if (!flight_) {
        return;
    }
    // A flight whose animation is gone has run its time. The camera is then set to the exact
    // target rather than to the last value interpolated.
    if (!motion_.contains("region")) {
        // Copied out first, since the reset destroys the flight that holds it.
        const MapCamera target = flight_->to;
        flight_.reset();
        applyCamera(target);
        settle(true);
        return;
    }
    const double t = motion_.presentation("region", 1);
    MapCamera step = flight_->to;
    step.zoom = flight_->from.zoom + (flight_->to.zoom - flight_->from.zoom) * t;
    // The end points were projected at the flight's fixed zoom, so the centre must be unprojected
    // at that zoom and not at the changing zoom of this step.
    step.center = MapCamera::unproject(flight_->a + (flight_->b - flight_->a) * t, flight_->zoom);
    applyCamera(step);
}

void TileMapView::showAnnotations(const std::vector<MapAnnotation*>& annotations, bool animated) {
    // No annotations give no region, and the map then stays where it is.
    if (auto region = regionShowing(annotations)) {
        setRegion(*region, animated);
    }
}

std::optional<MapRegion> TileMapView::regionShowing(const std::vector<MapAnnotation*>& annotations) const {
    if (annotations.empty()) {
        return std::nullopt;
    }
    double south = 90, north = -90;
    // Longitudes gathered around the first, so a group across longitude 180 stays together.
    const double base = annotations.front()->coordinate().longitude;
    // Both start at 0, the offset of the first annotation from itself. For longitudes 179 and -179
    // the offsets are 0 and 2, so the region is centred on 180 and spans 2 degrees before the
    // margin, not 358.
    double west = 0, east = 0;
    for (MapAnnotation* annotation : annotations) {
        const GeoPoint p = annotation->coordinate();
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
        const double d = wrappedLongitude(p.longitude - base);
        west = std::min(west, d);
        east = std::max(east, d);
    }
    MapRegion region{{(south + north) / 2, base + (west + east) / 2}, (north - south), east - west};
    // A margin of a fifth on every side, and never closer than a street.
    region.latitudeDelta = std::max(region.latitudeDelta * 1.4, 0.002);
    region.longitudeDelta = std::max(region.longitudeDelta * 1.4, 0.002);
    return region;
}

QPointF TileMapView::pointForCoordinate(const GeoPoint& coordinate) const {
    return camera_.pointFor(coordinate);
}

GeoPoint TileMapView::coordinateForPoint(const QPointF& point) const {
    return camera_.coordinateFor(point);
}

void TileMapView::zoomIn() {
    MapCamera camera = camera_;
    // Goes to the next whole zoom: 3.4 and 3 lead to 4 and 4. The small addition makes a zoom that
    // rounding left just under 3 count as 3, so a press does not move the map by an invisible
    // amount.
    camera.zoom = std::floor(camera_.zoom + 1e-6) + 1;
    setCamera(camera, true);
}

void TileMapView::zoomOut() {
    MapCamera camera = camera_;
    // The mirror of zoomIn: 3.4 goes to 3, and 3 goes to 2.
    camera.zoom = std::ceil(camera_.zoom - 1e-6) - 1;
    setCamera(camera, true);
}

// Outside the constructor and resizeEvent, which set the viewport, camera_ changes only here, so
// the annotations and tiles are always laid out for the new camera. The client is not told;
// callers do that through settle once the movement is over.
void TileMapView::applyCamera(const MapCamera& camera) {
    MapCamera next = camera;
    next.viewport = camera_.viewport;
    camera_ = next.normalized();
    layoutAnnotations();
    update();
}

// Tells the client that the region has come to rest. Calling it for each frame of a pan or flight
// would flood the client with regions nobody stays at.
void TileMapView::settle(bool animated) {
    if (client_) {
        client_->regionChanged(*this, animated);
    }
}

void TileMapView::registerViewFactory(const std::string& cellKind, ViewFactory factory) {
    factories_[cellKind] = std::move(factory);
}

// Looks for a used view of this kind before making one. During showPlaced it tries the views just
// released and still on screen first, since one of those needs only to move; at other times hidden
// views alone are offered. Returns null when the kind has no factory.
MapAnnotationView* TileMapView::reusableView(const std::string& cellKind, MapAnnotation* annotation) {
    for (auto* views : {reuseShown_ ? &released_[cellKind] : nullptr, &pool_[cellKind]}) {
        if (!views || views->empty()) {
            continue;
        }
        MapAnnotationView* view = views->back();
        views->pop_back();
        view->setAnnotation(annotation);
        return view;
    }
    auto factory = factories_.find(cellKind);
    if (factory == factories_.end()) {
        return nullptr;
    }
    MapAnnotationView* view = factory->second(annotation, cellKind);
    if (view) {
        // A new view starts as a hidden child, so that showPlaced can put it in position before it
        // appears.
        view->setParent(this);
        view->hide();
    }
    return view;
}

// Takes a view back from its annotation, deselected and ready for reuse. A view still shown waits
// in released_, where the same layout may take it again, and a hidden one goes straight to the
// pool. The caller must forget its pointer. A press on the view is forgotten too, so letting go of
// the button does not click whatever the view shows next.
void TileMapView::release(MapAnnotationView* view) {
    if (!view) {
        return;
    }
    if (view->isSelected()) {
        view->setSelected(false, false);
    }
    view->prepareForReuse();
    if (pressedView_ == view) {
        pressedView_ = nullptr;
    }
    (view->isHidden() ? pool_ : released_)[view->cellKind()].push_back(view);
}

// Hides the released views nobody took again and moves them to the pool. Returns true when any was
// hidden: hiding is done quietly, so the caller must repaint the map to clear their places.
bool TileMapView::finishReleases() {
    bool hid = false;
    for (auto& [identifier, views] : released_) {
        auto& pool = pool_[identifier];
        for (MapAnnotationView* view : views) {
            quietly(*view, [view] { view->hide(); });
            pool.push_back(view);
            hid = true;
        }
        views.clear();
    }
    for (auto& [identifier, views] : pool_) {
        if (views.size() <= pooledAtMost) {
            continue;
        }
        // Views are taken from the back, so the front holds those unused the longest. With 300 in
        // the pool, the first 44 go.
        const auto surplus = views.begin() + static_cast<std::ptrdiff_t>(views.size() - pooledAtMost);
        for (auto it = views.begin(); it != surplus; ++it) {
            (*it)->deleteLater();
        }
        views.erase(views.begin(), surplus);
    }
    return hid;
}

// Asks the client for a view first and falls back on the marker or cluster kind. Whatever its
// source, the view returned is a child of the map, belongs to this annotation and matches the
// current selection, so a reused view carries nothing over from its last annotation.
MapAnnotationView* TileMapView::makeView(MapAnnotation* annotation) {
    MapAnnotationView* view = client_ ? client_->makeAnnotationView(*this, *annotation) : nullptr;
    if (!view) {
        const bool cluster = dynamic_cast<MapClusterAnnotation*>(annotation) != nullptr;
        view = reusableView(cluster ? MapClusterAnnotationView::cellKindDefault : "marker", annotation);
    }
    if (view->parentWidget() != this) {
        view->setParent(this);
        view->hide();
    }
    if (view->annotation() != annotation) {
        view->setAnnotation(annotation);
    }
    const bool selected = annotation == selected_;
    if (view->isSelected() != selected) {
        view->setSelected(selected, false);
    }
    view->prepareForDisplay();
    return view;
}

void TileMapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const auto& annotation : annotations) {
        // Null pointers and annotations already on the map are passed over, so adding one twice
        // has no effect.
        if (!annotation || byAnnotation_.contains(annotation.get())) {
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->annotation = annotation;
        // The handler keeps a plain pointer to the entry. Entries are allocated one by one, so the
        // pointer stays good when entries_ grows, and removal ends the subscription before the
        // entry is destroyed.
        annotation->onChange.subscribe(entry->following, [this, at = entry.get()](MapAnnotation&) {
            at->projected = false;
            // Without a view, how it collides is asked of a new one.
            if (!at->view) {
                at->traits.reset();
            }
            // Laid out later rather than at once, so that moving many annotations in a row costs
            // one layout.
            scheduleLayout();
        });
        byAnnotation_[annotation.get()] = entry.get();
        entries_.push_back(std::move(entry));
    }
    layoutAnnotations();
}

void TileMapView::removeAnnotations(const std::vector<MapAnnotation*>& annotations) {
    const std::set<const MapAnnotation*> gone(annotations.begin(), annotations.end());
    // Deselected while its entry still exists, so the client is told with the view still in place.
    if (selected_ && gone.contains(selected_)) {
        deselectAnnotation(selected_, false);
    }
    // Clusters hold plain pointers to their members, and released views may still refer to their
    // annotations. The annotations are therefore kept alive until the layout at the end has
    // dropped the clusters that contained them.
    std::vector<std::shared_ptr<MapAnnotation>> keepAlive;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = **it;
        if (!gone.contains(entry.annotation.get())) {
            ++it;
            continue;
        }
        if (dragging_ && dragging_ == entry.view) {
            dragging_ = nullptr;
        }
        if (pressedView_ == entry.view) {
            pressedView_ = nullptr;
        }
        release(entry.view);
        entry.following.end();
        byAnnotation_.erase(entry.annotation.get());
        keepAlive.push_back(entry.annotation);
        it = entries_.erase(it);
    }
    layoutAnnotations();
}

std::vector<MapAnnotation*> TileMapView::annotations() const {
    std::vector<MapAnnotation*> all;
    all.reserve(entries_.size());
    for (const auto& entry : entries_) {
        all.push_back(entry->annotation.get());
    }
    return all;
}

// Null for an annotation without a view of its own, such as one inside a cluster or off screen.
// Cluster annotations are not in byAnnotation_ and are searched for one by one.
MapAnnotationView* TileMapView::viewFor(const MapAnnotation* annotation) const {
    if (auto found = byAnnotation_.find(annotation); found != byAnnotation_.end()) {
        return found->second->view;
    }
    for (const auto& cluster : clusters_) {
        if (cluster->annotation.get() == annotation) {
            return cluster->view;
        }
    }
    return nullptr;
}

// The pointers last only until a layout regroups the annotations, since the map destroys a cluster
// whose members have changed.
std::vector<MapClusterAnnotation*> TileMapView::clusterAnnotations() const {
    std::vector<MapClusterAnnotation*> all;
    for (const auto& cluster : clusters_) {
        all.push_back(cluster->annotation.get());
    }
    return all;
}

std::vector<MapAnnotation*> TileMapView::selectedAnnotations() const {
    if (!selected_) {
        return {};
    }
    return {selected_};
}

// Selects one annotation or cluster at a time; selecting null or the current one does nothing.
void TileMapView::selectAnnotation(MapAnnotation* annotation, bool animated) {
    if (!annotation || annotation == selected_) {
        return;
    }
    if (selected_) {
        deselectAnnotation(selected_, animated);
    }
    // Looked up only after the old selection is gone: deselecting runs a layout and calls the
    // client, and either may have removed the annotation or cluster asked for.
    const bool known = byAnnotation_.contains(annotation) ||
                       std::any_of(clusters_.begin(), clusters_.end(),
                                   [&](const auto& c) { return c->annotation.get() == annotation; });
    if (!known) {
        return;
    }
    selected_ = annotation;
    // The selected view may need to stand on its own (out of its cluster) before it is told.
    layoutAnnotations();
    MapAnnotationView* view = viewFor(annotation);
    // A map without a size skips the placing in its layout, so a known annotation may still lack a
    // view and gets one here.
    if (!view) {
        if (auto found = byAnnotation_.find(annotation); found != byAnnotation_.end()) {
            found->second->view = makeView(annotation);
            view = found->second->view;
        }
    }
    if (!view) {
        return;
    }
    view->setSelected(true, animated);
    // A selected view may collide differently from an unselected one, so its neighbours are worked
    // out again.
    layoutAnnotations();
    // The layouts above can dissolve a selected cluster, which clears selected_; the client is not
    // told of a selection that no longer stands.
    if (client_ && selected_ == annotation) {
        client_->annotationActivated(*this, *view);
    }
}

void TileMapView::deselectAnnotation(MapAnnotation* annotation, bool animated) {
    if (!annotation || annotation != selected_) {
        return;
    }
    selected_ = nullptr;
    MapAnnotationView* view = viewFor(annotation);
    if (view) {
        view->setSelected(false, animated);
    }
    // The view stays its annotation's until the client has been told, even when the annotation
    // now joins a cluster.
    MapAnnotationView* const kept = std::exchange(keeping_, view);
    layoutAnnotations();
    if (client_ && view) {
        client_->didDeselect(*this, *view);
    }
    // Puts back the earlier value rather than null, so a deselection made from within the client's
    // callback does not end the hold of the outer one. The view itself is put away by a later
    // layout if nothing else holds it.
    keeping_ = kept;
}

void TileMapView::addOverlays(const std::vector<std::shared_ptr<MapOverlay>>& overlays) {
    for (const auto& overlay : overlays) {
        if (overlay) {
            overlays_.push_back(overlay);
        }
    }
    // Overlays are painted straight onto the map in the order they were added, so a repaint is
    // enough and no layout is needed.
    update();
}

void TileMapView::removeOverlays(const std::vector<MapOverlay*>& overlays) {
    const std::set<MapOverlay*> gone(overlays.begin(), overlays.end());
    std::erase_if(overlays_, [&](const auto& overlay) { return gone.contains(overlay.get()); });
    update();
}

std::vector<MapOverlay*> TileMapView::overlays() const {
    std::vector<MapOverlay*> all;
    for (const auto& overlay : overlays_) {
        all.push_back(overlay.get());
    }
    return all;
}

// Gathers requests made in the same turn of the event loop into one layout. The flag is cleared
// before the layout runs, so a change made during it can ask for another.
void TileMapView::scheduleLayout() {
    if (layoutScheduled_) {
        return;
    }
    layoutScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutScheduled_ = false;
        layoutAnnotations();
    });
}

// What one layout works out, step by step: the entries near the screen with their points, how
// they collide, what is placed where, and what goes away.
struct TileMapView::Layout {
    // One thing to show, in one of three forms: single is set for an annotation on its own,
    // cluster for a group kept from the last layout, and neither for a new group, whose
    // annotations are then in members.
    struct Placed {
        Entry* single = nullptr;
        Cluster* cluster = nullptr;
        std::vector<MapAnnotation*> members; // of a cluster still to make
        // Index of the first member in onScreen, points and items.
        std::size_t head = 0;
        QPointF at;
    };
    // onScreen, points and items run in parallel: the same index means the same annotation in
    // each, and the collision result refers to them by that index.
    std::vector<Entry*> onScreen;
    std::vector<QPointF> points;
    std::vector<CollisionItem> items;
    CollisionResult result;
    std::vector<Placed> placed;
    std::vector<Entry*> away;
};

// Works out afresh what the map shows for the current camera. The order matters: collisions need
// the projected points, groups need the collisions, and views have to be put away before new ones
// are asked for, or there would be nothing to reuse. Without a size nothing can be placed, but
// views already released are still hidden.
void TileMapView::layoutAnnotations() {
    showVisibleTiles();
    if (camera_.viewport.isEmpty()) {
        if (finishReleases()) {
            update();
        }
        return;
    }
    Layout layout;
    gatherOnScreen(layout);
    collide(layout);
    placeGroups(layout);
    putAway(layout);
    // Views that moved or changed hands are drawn again with the whole map.
    reuseShown_ = true;
    std::vector<MapAnnotationView*> shown;
    bool changed = showPlaced(layout, shown);
    reuseShown_ = false;
    // finishReleases stands first because || skips its right side when the left is true; the other
    // way round, released views would stay on screen whenever something had already changed.
    changed = finishReleases() || changed;
    if (changed) {
        update();
    }
    restack(std::move(shown));
}

void TileMapView::showVisibleTiles() {
    if (!tiles_) {
        return;
    }
    // Kept for paintEvent, so the tiles drawn belong to the same camera as the annotations just
    // placed.
    placements_ = visibleTiles(camera_, options_.maxTileZoom, devicePixelRatioF());
    std::vector<TileKey> keys;
    keys.reserve(placements_.size());
    for (const auto& placement : placements_) {
        keys.push_back(placement.key);
    }
    tiles_->show(keys);
}

// A held entry keeps its view wherever it is: the selected one, the one being dragged, and one
// whose deselection is still being reported to the client.
bool TileMapView::isHeld(const Entry& entry) const {
    return entry.annotation.get() == selected_ ||
           (entry.view && (entry.view == dragging_ || entry.view == keeping_));
}

// The entries within the margin of the screen, or held, each with how it collides; those further
// off put their views back.
void TileMapView::gatherOnScreen(Layout& layout) {
    // With a margin of 64 points, an annotation at x -50 is still laid out, while one at -70 gives
    // its view back unless it is held.
    const QRectF keep =
        QRectF(QPointF(0, 0), camera_.viewport).adjusted(-viewMargin, -viewMargin, viewMargin, viewMargin);
    const MapCamera::Projector projector = camera_.projector();
    layout.onScreen.reserve(entries_.size());
    layout.points.reserve(entries_.size());
    for (const auto& entry : entries_) {
        if (!entry->projected) {
            entry->projected = true;
            entry->world = MapCamera::project(entry->annotation->coordinate(), 0);
        }
        const QPointF at = projector.pointFor(entry->world);
        const bool held = isHeld(*entry);
        const bool inside = at.x() >= keep.left() && at.x() <= keep.right() && at.y() >= keep.top() &&
                            at.y() <= keep.bottom();
        if (!inside && !held) {
            if (entry->view) {
                // Noted before the release, as the view may serve another annotation from then on.
                entry->traits = traitsOf(*entry->view);
                release(entry->view);
                entry->view = nullptr;
            }
            continue;
        }
        // A held annotation takes part even when it lies off screen, and needs a view to be held
        // by.
        if (held && !entry->view) {
            entry->view = makeView(entry->annotation.get());
        }
        if (entry->view) {
            entry->traits = traitsOf(*entry->view);
        } else if (!entry->traits) {
            // A view is asked how this one collides, and put back at once: one that ends inside a
            // cluster needs none. Only hidden views serve, so none starts to load what it shows.
            MapAnnotationView* probe = makeView(entry->annotation.get());
            entry->traits = traitsOf(*probe);
            release(probe);
        }
        layout.onScreen.push_back(entry.get());
        layout.points.push_back(at);
    }
}

void TileMapView::collide(Layout& layout) {
    layout.items.reserve(layout.onScreen.size());
    for (std::size_t i = 0; i < layout.onScreen.size(); ++i) {
        const CollisionTraits& traits = *layout.onScreen[i]->traits;
        layout.items.push_back({layout.points[i] + traits.centerOffset, traits.radius, traits.displayPriority,
                                traits.clusteringIdentifier});
    }
    layout.result = resolveCollisions(layout.items);
}

// Each group stands as a single entry or a cluster: the clusters of the last layout by their first
// member, so the same members under the same head keep their cluster annotation and view. The
// members of clusters and the hidden entries go away as singles.
void TileMapView::placeGroups(Layout& layout) {
    // The first member serves as the key, so finding last time's cluster takes one lookup and one
    // comparison of the member lists, not a search through all the clusters.
    std::unordered_map<const MapAnnotation*, Cluster*> byHead;
    for (auto& cluster : clusters_) {
        cluster->used = false;
        if (!cluster->annotation->members().empty()) {
            byHead.emplace(cluster->annotation->members().front(), cluster.get());
        }
    }
    layout.placed.reserve(layout.result.groups.size());
    for (const auto& group : layout.result.groups) {
        Entry* head = layout.onScreen[group.members.front()];
        const QPointF at = layout.points[group.members.front()];
        if (!group.isCluster()) {
            layout.placed.push_back({head, nullptr, {}, group.members.front(), at});
            continue;
        }
        std::vector<MapAnnotation*> members;
        members.reserve(group.members.size());
        for (std::size_t index : group.members) {
            members.push_back(layout.onScreen[index]->annotation.get());
            // Members give up the views they had on their own, since the cluster now stands for
            // them.
            layout.away.push_back(layout.onScreen[index]);
        }
        Cluster* cluster = nullptr;
        if (auto found = byHead.find(members.front()); found != byHead.end() && !found->second->used &&
                                                       found->second->annotation->members() == members) {
            cluster = found->second;
        }
        if (cluster) {
            cluster->used = true;
            layout.placed.push_back({nullptr, cluster, {}, group.members.front(), at});
        } else {
            // The cluster is made later, in showPlaced: by then putAway has released the views of
            // dissolved clusters, and the new one can take over one of them.
            layout.placed.push_back({nullptr, nullptr, std::move(members), group.members.front(), at});
        }
    }
    for (std::size_t index : layout.result.hidden) {
        layout.away.push_back(layout.onScreen[index]);
    }
}

// What is no longer drawn puts its view back first, so the views shown next take those.
void TileMapView::putAway(const Layout& layout) {
    for (Entry* entry : layout.away) {
        if (!entry->view) {
            continue;
        }
        // A held view is hidden and stays with its entry, so the selection or drag that points at
        // it remains valid.
        if (isHeld(*entry)) {
            entry->view->hide();
            continue;
        }
        release(entry->view);
        entry->view = nullptr;
    }
    std::erase_if(clusters_, [this](const std::unique_ptr<Cluster>& cluster) {
        if (cluster->used) {
            return false;
        }
        // The cluster's annotation is about to be destroyed with it, so selected_ must not go on
        // pointing there.
        if (selected_ == cluster->annotation.get()) {
            selected_ = nullptr;
        }
        release(cluster->view);
        return true;
    });
}

// Shows every placed entry and cluster where it stands, making the views and clusters it lacks;
// true when any view was made, moved or shown.
bool TileMapView::showPlaced(Layout& layout, std::vector<MapAnnotationView*>& shown) {
    bool changed = false;
    shown.reserve(layout.placed.size());
    for (Layout::Placed& p : layout.placed) {
        MapAnnotationView* view = nullptr;
        if (p.single) {
            if (!p.single->view) {
                p.single->view = makeView(p.single->annotation.get());
                changed = true;
            }
            view = p.single->view;
        } else {
            if (!p.cluster) {
                auto made = std::make_unique<Cluster>();
                // The cluster takes the clustering identifier of its first member, and the member
                // list is moved out of the placement.
                made->annotation = std::make_unique<MapClusterAnnotation>(
                    std::string(layout.items[p.head].clusteringIdentifier), std::move(p.members));
                made->used = true;
                p.cluster = made.get();
                clusters_.push_back(std::move(made));
                p.cluster->view = makeView(p.cluster->annotation.get());
                changed = true;
            }
            view = p.cluster->view;
        }
        // The annotation's point plus the offset is the centre of the view. A view of 20 by 20
        // with offset (0, -10) at point (100, 50) gets its top left at (90, 30).
        const QPointF topLeft =
            p.at + view->centerOffset() - QPointF(view->width() / 2.0, view->height() / 2.0);
        const QPoint position(static_cast<int>(std::lround(topLeft.x())),
                              static_cast<int>(std::lround(topLeft.y())));
        // Compared in whole points, so a view that would land where it already is costs neither a
        // move nor a repaint.
        if (view->pos() != position) {
            quietly(*view, [&] { view->move(position); });
            changed = true;
        }
        if (view->isHidden()) {
            quietly(*view, [&] { view->show(); });
            changed = true;
        }
        shown.push_back(view);
    }
    return changed;
}

void TileMapView::quietly(MapAnnotationView& view, const std::function<void()>& change) {
    // A view moved, shown or hidden tells the window the places it leaves and takes, which it adds
    // to one dirty region: a union that grows with every view, each later one dearer. Disabling
    // updates the usual way would mark every view dirty once they are enabled again, each then
    // clipped against its siblings. Both are as long as the views are many; the layout draws the
    // whole map again once instead. Only the change itself is made this way: a view made while the
    // map's updates were held would keep them held and never be drawn.
    const bool mapHeld = testAttribute(Qt::WA_UpdatesDisabled);
    const bool viewHeld = view.testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    view.setAttribute(Qt::WA_UpdatesDisabled, true);
    change();
    view.setAttribute(Qt::WA_UpdatesDisabled, viewHeld);
    setAttribute(Qt::WA_UpdatesDisabled, mapHeld);
}

void TileMapView::restack(std::vector<MapAnnotationView*> shown) {
    // The map's children are painted in their order, later ones over earlier ones. Views of a
    // higher z priority must lie above all of a lower one; otherwise they keep their order, so
    // only what stands out of it is raised (raising every view on every frame costs a pass over
    // all of the map's children each).
    const QObjectList& children = this->children();
    // With nothing shown, all_of is true without calling the lambda, so front() is not reached on
    // an empty list.
    const bool oneLevel = std::all_of(shown.begin(), shown.end(), [&](MapAnnotationView* view) {
        return view->zPriority() == shown.front()->zPriority();
    });
    if (!oneLevel) {
        std::unordered_map<const QObject*, int> place;
        place.reserve(static_cast<std::size_t>(children.size()));
        for (int i = 0; i < children.size(); ++i) {
            place.emplace(children[i], i);
        }
        // Sorted from the bottom up, by z priority and then by present position, so views of equal
        // priority do not swap places and flicker.
        std::sort(shown.begin(), shown.end(), [&](MapAnnotationView* a, MapAnnotationView* b) {
            if (a->zPriority() != b->zPriority()) {
                return a->zPriority() < b->zPriority();
            }
            return place[a] < place[b];
        });
        // Finds the first view that lies below the one it should follow. With positions 2, 5, 3, 7
        // that is the third; it is raised and so is the fourth, because each raise puts a view on
        // top of all the others and the rest must follow in turn.
        std::size_t first = shown.size();
        for (std::size_t i = 1; i < shown.size(); ++i) {
            if (place[shown[i]] < place[shown[i - 1]]) {
                first = i;
                break;
            }
        }
        for (std::size_t i = first; i < shown.size(); ++i) {
            shown[i]->raise();
        }
    }
    // Raised or newly made views end up above the zoom buttons, which must be the last two
    // children to stay visible and clickable.
    if (children.size() < 2 || children[children.size() - 2] != zoomInButton_ ||
        children.back() != zoomOutButton_) {
        zoomInButton_->raise();
        zoomOutButton_->raise();
    }
}

MapAnnotationView* TileMapView::viewAt(const QPointF& point) const {
    const QObjectList& children = this->children();
    // Later children are painted on top, so walking backwards finds the view the user sees at that
    // point.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* view = dynamic_cast<MapAnnotationView*>(*it);
        if (view && view->isVisible() && view->hits((point - QPointF(view->pos())).toPoint())) {
            return view;
        }
    }
    return nullptr;
}

// The view has its new state before the client is told, so a state the client sets in the callback
// is not overwritten.
void TileMapView::setDrag(MapAnnotationView& view, MapDragState state) {
    const MapDragState before = view.dragState();
    view.setDragState(state);
    if (client_) {
        client_->dragStateChanged(*this, view, state, before);
    }
}

void TileMapView::paintEvent(QPaintEvent*) {
    // From the first paint on, the user has seen the map, so later resizes keep its centre and
    // zoom instead of fitting the first region again.
    drawn_ = true;
    undrawnRegion_.reset();
    QPainter painter(this);
    painter.fillRect(rect(), mapBackground().resolve(this));
    bool anyTile = false;
    if (tiles_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const auto& placement : placements_) {
            // A tile not yet loaded is covered, where possible, by a part of another image, scaled
            // to the same place. A tile with neither leaves the background showing.
            if (const QImage* image = tiles_->image(placement.key)) {
                painter.drawImage(placement.rect, *image);
                anyTile = true;
            } else if (auto standIn = tiles_->standIn(placement.key)) {
                painter.drawImage(placement.rect, standIn->first, standIn->second);
                anyTile = true;
            }
        }
    }
    if (anyTile && Brand::isDark(Appearance::effective(this))) {
        // Tiles come drawn for daylight; dimmed, they sit with the dark window and keep pins and
        // overlays legible.
        painter.fillRect(rect(), QColor(0, 0, 0, 96));
    }
    if (!tiles_ || !anyTile) {
        paintGraticule(painter);
    }
    for (const auto& overlay : overlays_) {
        std::optional<MapOverlayStyle> style =
            client_ ? client_->styleForOverlay(*this, *overlay) : std::nullopt;
        if (!style) {
            // Used when there is no client or it gives no style for this overlay.
            style = MapOverlayStyle{.stroke = Brand::accent(), .lineWidth = 2};
        }
        paintOverlay(painter, *overlay, *style, camera_, this);
    }
    paintScale(painter);
}

void TileMapView::paintGraticule(QPainter& painter) {
    const MapRegion shown = camera_.region();
    // The lower bound of one point keeps the division valid for a map without a width.
    const double degreesPerPoint = shown.longitudeDelta / std::max(camera_.viewport.width(), 1.0);
    const double step = graticuleStep(degreesPerPoint);
    painter.save();
    painter.setPen(QPen(graticuleColour().resolve(this), 1));
    const GeoPoint topLeft = camera_.coordinateFor({0, 0});
    const GeoPoint bottomRight = camera_.coordinateFor({camera_.viewport.width(), camera_.viewport.height()});
    // Latitudes are held within the range the projection can show, as no line can be placed beyond
    // it.
    const double top = std::min(topLeft.latitude, MapCamera::maxLatitude);
    const double bottom = std::max(bottomRight.latitude, -MapCamera::maxLatitude);
    // Starts at the first multiple of the step inside the view: from 12.3 degrees with a step of 5
    // the lines begin at 15. They therefore stay on the same latitudes while the map is panned.
    for (double latitude = std::ceil(bottom / step) * step; latitude <= top; latitude += step) {
        const double y = camera_.pointFor({latitude, camera_.center.longitude}).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    const double leftLongitude = camera_.center.longitude - shown.longitudeDelta / 2;
    const double rightLongitude = camera_.center.longitude + shown.longitudeDelta / 2;
    const double yTop = std::max(camera_.pointFor({MapCamera::maxLatitude, 0}).y(), 0.0);
    const double yBottom = std::min(camera_.pointFor({-MapCamera::maxLatitude, 0}).y(), double(height()));
    for (double longitude = std::ceil(leftLongitude / step) * step; longitude <= rightLongitude;
         longitude += step) {
        const double x = camera_.viewport.width() / 2 +
                         (longitude - camera_.center.longitude) / 360 * MapCamera::worldSize(camera_.zoom);
        painter.drawLine(QPointF(x, yTop), QPointF(x, yBottom));
    }
    painter.restore();
}

void TileMapView::paintScale(QPainter& painter) {
    const double metresPerPoint = camera_.metresPerPoint();
    // Written as a negated comparison so that NaN is rejected along with zero and negative values;
    // the logarithm below needs a positive, finite number.
    if (!(metresPerPoint > 0) || !std::isfinite(metresPerPoint)) {
        return;
    }
    // The longest round length (1, 2 or 5 times a power of ten) within 100 points.
    const double most = metresPerPoint * 100;
    double length = std::pow(10, std::floor(std::log10(most)));
    // At 3 metres per point the bar may stand for 300 metres: length starts at 100, 500 is too
    // long and 200 fits, which draws about 67 points marked 200 m. If neither factor fits, the
    // power of ten itself is used.
    for (double factor : {5.0, 2.0}) {
        if (length * factor <= most) {
            length *= factor;
            break;
        }
    }
    const double bar = length / metresPerPoint;
    const QString text = length >= 1000 ? QString::number(length / 1000) + QStringLiteral(" km")
                                        : QString::number(length) + QStringLiteral(" m");
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFont font = Brand::font(10, FontWeight::medium()).qfont();
    painter.setFont(font);
    const QPointF base(12, height() - 12);
    const QColor ink = Brand::textPrimary().resolve(this);
    QColor halo = mapBackground().resolve(this);
    halo.setAlphaF(0.8);
    // A pale ground in the map's background colour keeps the bar and its text legible over any
    // tile.
    painter.fillRect(QRectF(base.x() - 4, base.y() - 22, bar + 8, 26), halo);
    painter.setPen(QPen(ink, 2));
    painter.drawLine(base, base + QPointF(bar, 0));
    painter.drawLine(base, base - QPointF(0, 5));
    painter.drawLine(base + QPointF(bar, 0), base + QPointF(bar, -5));
    painter.drawText(QPointF(base.x() + 2, base.y() - 8), text);
    painter.restore();
}

// Stacks the two 28 point buttons in the lower right corner, 12 points from the edges and 2 apart.
// On a map of 400 by 300, Zoom Out stands at (360, 260) and Zoom In at (360, 230).
void TileMapView::placeButtons() {
    const int x = width() - 12 - 28;
    zoomOutButton_->move(x, height() - 12 - 28);
    zoomInButton_->move(x, height() - 12 - 28 - 2 - 28);
}

void TileMapView::resizeEvent(QResizeEvent*) {
    const bool first = camera_.viewport.isEmpty();
    camera_.viewport = size();
    placeButtons();
    if (pendingRegion_ && !camera_.viewport.isEmpty()) {
        const MapRegion region = *pendingRegion_;
        // Cleared before the region is applied, because region() prefers the pending one and the
        // client may ask for it as soon as it is told.
        pendingRegion_.reset();
        setRegion(region, false);
        return;
    }
    // A window lays its widgets out after it shows them, so the first size a map takes is seldom
    // the one it is drawn at: a region set before it was drawn is fitted to each size until then,
    // or it would keep the zoom that fitted the first size (the world shown many times over).
    if (!drawn_ && undrawnRegion_ && !camera_.viewport.isEmpty()) {
        setCamera(MapCamera::fitting(*undrawnRegion_, camera_.viewport), false);
        return;
    }
    // Passing the current camera through again keeps its centre and zoom, and lays everything out
    // for the new viewport.
    applyCamera(camera_);
    if (first) {
        settle(false);
    }
}

void TileMapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // pressAt_ being set marks a press in progress; moves and releases without one are ignored.
    pressAt_ = event->position();
    lastAt_ = event->position();
    panning_ = false;
    pressedView_ = viewAt(event->position());
    if (flight_) {
        // Caught in flight, the map stays where it was and has settled there.
        stopAnimation();
        settle(true);
    }
}

void TileMapView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) {
        return;
    }
    const QPointF at = event->position();
    if (dragging_) {
        // The coordinate follows the pointer less the grab offset, so the annotation does not jump
        // to the pointer when the drag begins.
        dragging_->annotation()->setCoordinate(camera_.coordinateFor(at - dragGrab_));
        if (dragging_->dragState() == MapDragState::starting) {
            setDrag(*dragging_, MapDragState::dragging);
        }
        // Laid out at once, so the view keeps up with the pointer rather than waiting for a
        // scheduled layout.
        layoutAnnotations();
        lastAt_ = at;
        return;
    }
    if (!panning_ && (at - *pressAt_).manhattanLength() < clickSlop) {
        return;
    }
    // Only a view that is already selected can be dragged; pulling at any other one pans the map.
    if (!panning_ && pressedView_ && pressedView_->isDraggable() && pressedView_->annotation() == selected_) {
        dragging_ = pressedView_;
        // The distance from the annotation's point to where it was grabbed. Grabbed at (105, 60)
        // with its point at (100, 50), the offset is (5, 10), and moving the pointer to (125, 60)
        // puts the point at (120, 50).
        dragGrab_ = *pressAt_ - camera_.pointFor(dragging_->annotation()->coordinate());
        setDrag(*dragging_, MapDragState::starting);
        return;
    }
    panning_ = true;
    // lastAt_ still holds the press position on the first pan, so the few points moved before it
    // counted as a pan are not lost.
    applyCamera(camera_.panned(at - lastAt_));
    lastAt_ = at;
}

void TileMapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) {
        return;
    }
    pressAt_.reset();
    if (dragging_) {
        MapAnnotationView* view = dragging_;
        // Cleared before the client is told, so the client finds no drag in progress, and the
        // layout below treats the view like any other.
        dragging_ = nullptr;
        setDrag(*view, MapDragState::ending);
        // The client may have moved the state on in its callback; only a view still ending is set
        // back to none.
        if (view->dragState() == MapDragState::ending) {
            view->setDragState(MapDragState::none);
        }
        layoutAnnotations();
        return;
    }
    if (panning_) {
        panning_ = false;
        settle(false);
        return;
    }
    // A plain click: on an unselected view it selects, on the selected one it reports the click,
    // and on the bare map it clears the selection.
    MapAnnotationView* view = pressedView_;
    pressedView_ = nullptr;
    if (view && view->annotation()) {
        if (view->annotation() != selected_) {
            selectAnnotation(view->annotation(), true);
        } else if (client_) {
            client_->selectedClicked(*this, *view);
        }
    } else if (selected_) {
        deselectAnnotation(selected_, true);
    }
}

void TileMapView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || viewAt(event->position())) {
        // Qt's default for a double click calls mousePressEvent, so on a view the second click
        // counts as an ordinary press.
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Zooms to the next whole level, as zoomIn does, but about the pointer instead of the centre.
    // No press is recorded, so the release that follows is ignored and does not clear the
    // selection.
    MapCamera camera = camera_.zoomedAbout(std::floor(camera_.zoom + 1e-6) + 1, event->position());
    setCamera(camera, true);
}

void TileMapView::wheelEvent(QWheelEvent* event) {
    // Qt reports a usual wheel notch as 120, so one notch is one step and changes the zoom by half
    // a level.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        // A horizontal scroll pans.
        if (event->pixelDelta().x() != 0) {
            applyCamera(camera_.panned(QPointF(event->pixelDelta().x(), 0)));
            wheelSettle_->start();
        }
        return;
    }
    applyCamera(camera_.zoomedAbout(camera_.zoom + steps * 0.5, event->position()));
    wheelSettle_->start();
    event->accept();
}

void TileMapView::keyPressEvent(QKeyEvent* event) {
    if (dragging_ && event->key() == Qt::Key_Escape) {
        MapAnnotationView* view = dragging_;
        dragging_ = nullptr;
        // Ends the press as well, so mouse moves made before the button is let go neither pan nor
        // drag, and the release is ignored.
        pressAt_.reset();
        setDrag(*view, MapDragState::canceling);
        if (view->dragState() == MapDragState::canceling) {
            view->setDragState(MapDragState::none);
        }
        return;
    }
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_Left:
        // Panning moves the map's content as a mouse drag would: Left shifts it 80 points to the
        // right, which brings more of the left side into view.
        setCamera(camera_.panned({80, 0}), true);
        return;
    case Qt::Key_Right:
        setCamera(camera_.panned({-80, 0}), true);
        return;
    case Qt::Key_Up:
        setCamera(camera_.panned({0, 80}), true);
        return;
    case Qt::Key_Down:
        setCamera(camera_.panned({0, -80}), true);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TileMapView::contextMenuEvent(QContextMenuEvent* event) {
    if (!onMenu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // The callback must hand over a new menu each time, since the menu is deleted once it has been
    // hidden.
    QMenu* menu = onMenu(camera_.coordinateFor(event->pos()));
    if (!menu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    if (!menu->parent()) {
        // The popup flag is passed along because setting a parent otherwise turns a window into an
        // embedded child widget.
        menu->setParent(this, Qt::Popup);
    }
    // deleteLater waits for the event loop, so the menu is not destroyed while it is still
    // closing.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(event->globalPos());
    event->accept();
}

bool TileMapView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last event, as a fraction of the scale. A level
            // doubles the scale, hence the logarithm: a value of 1 adds one level, and 0 leaves
            // the zoom alone.
            applyCamera(
                camera_.zoomedAbout(camera_.zoom + std::log2(1 + gesture->value()), gesture->position()));
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            settle(false);
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                // The pinch centre comes in screen coordinates, whereas the camera works in the
                // widget's own.
                const QPointF at = mapFromGlobal(pinch->centerPoint().toPoint());
                // scaleFactor is the ratio to the previous event and not to the start of the
                // pinch, so it is added onto the current zoom each time.
                applyCamera(camera_.zoomedAbout(camera_.zoom + std::log2(pinch->scaleFactor()), at));
            }
            if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled) {
                settle(false);
            }
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace korvane
