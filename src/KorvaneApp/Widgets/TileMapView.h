#pragma once

#include "KorvaneApp/Widgets/MapAnnotations.h"
#include "KorvaneApp/Widgets/MapCamera.h"
#include "KorvaneApp/Widgets/MapOverlays.h"
#include "KorvaneApp/Widgets/MapTiles.h"
#include "UI/Animation.h"

#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QAbstractButton;
class QTimer;

namespace korvane {

class MapTileLayer;
class TileMapView;

// What a map view asks of its owner. Selection and deselection are told synchronously, from inside
// the select and deselect calls that cause them.
class TileMapViewClient {
public:
    virtual ~TileMapViewClient() = default;
    // The view of an annotation (a cluster annotation too), usually through reusableView;
    // none gives the map's plain marker or cluster view.
    virtual MapAnnotationView* makeAnnotationView(TileMapView&, MapAnnotation&) { return nullptr; }
    virtual void annotationActivated(TileMapView&, MapAnnotationView&) {}
    // A click on the annotation that is selected already (it stays selected).
    virtual void selectedClicked(TileMapView&, MapAnnotationView&) {}
    virtual void didDeselect(TileMapView&, MapAnnotationView&) {}
    virtual void dragStateChanged(TileMapView&, MapAnnotationView&, MapDragState /*now*/,
                                  MapDragState /*before*/) {}
    // None paints the overlay as a thin accent line.
    virtual std::optional<MapOverlayStyle> styleForOverlay(TileMapView&, const MapOverlay&) {
        return std::nullopt;
    }
    // The region settled: after a drag, a zoom, or a region set by the program (animated when it
    // moved there in an animation).
    virtual void regionChanged(TileMapView&, bool /*animated*/) {}
};

// A slippy map of XYZ tiles in Web Mercator with annotation views, clustering and overlays. The
// tiles come from the template given (KORVANE_TILE_URL at start, see configured()); without one
// the map is a plain background with a graticule. GUI thread only.
class TileMapView : public QWidget {
public:
    struct Options {
        std::optional<TileURLTemplate> tiles;
        std::filesystem::path tileCache; // empty: MapTileLayer::defaultCacheDirectory()
        int maxTileZoom = 19;
    };
    // The options of this run: the tiles of KORVANE_TILE_URL, none when it is not set. A value that
    // is no template gives no tiles, with the reason in `error`.
    static Options configured(std::string* error = nullptr);

    explicit TileMapView(Options options, QWidget* parent = nullptr);
    ~TileMapView() override;

    void setClient(TileMapViewClient* delegate) { client_ = delegate; }
    std::function<QMenu*(GeoPoint)> onMenu; // a menu for a right-click at a coordinate, or none

    const MapCamera& camera() const { return camera_; }
    MapRegion region() const;
    void setRegion(const MapRegion& region, bool animated);
    MapRegion regionThatFits(const MapRegion& region) const;
    void setCamera(const MapCamera& camera, bool animated);
    // Moves the map to show every annotation given, with a margin.
    void showAnnotations(const std::vector<MapAnnotation*>& annotations, bool animated);
    // The region showAnnotations moves to; none for no annotations.
    std::optional<MapRegion> regionShowing(const std::vector<MapAnnotation*>& annotations) const;
    QPointF pointForCoordinate(const GeoPoint& coordinate) const;
    GeoPoint coordinateForPoint(const QPointF& point) const;
    void zoomIn();
    void zoomOut();

    using ViewFactory = std::function<MapAnnotationView*(MapAnnotation*, const std::string& cellKind)>;
    void registerViewFactory(const std::string& cellKind, ViewFactory factory);
    // A put-back view of the identifier given the annotation, else a new one; none for an
    // identifier never registered.
    MapAnnotationView* reusableView(const std::string& cellKind, MapAnnotation* annotation);

    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void removeAnnotations(const std::vector<MapAnnotation*>& annotations);
    std::vector<MapAnnotation*> annotations() const;
    // The view shown for an annotation (or a cluster annotation), none when it has none now.
    MapAnnotationView* viewFor(const MapAnnotation* annotation) const;
    // The cluster annotations on screen.
    std::vector<MapClusterAnnotation*> clusterAnnotations() const;

    std::vector<MapAnnotation*> selectedAnnotations() const;
    void selectAnnotation(MapAnnotation* annotation, bool animated);
    void deselectAnnotation(MapAnnotation* annotation, bool animated);

    void addOverlays(const std::vector<std::shared_ptr<MapOverlay>>& overlays);
    void removeOverlays(const std::vector<MapOverlay*>& overlays);
    std::vector<MapOverlay*> overlays() const;

    MapTileLayer* tileLayer() const { return tiles_.get(); }
    // Places the annotation views and asks for the tiles on screen; done on every change, and
    // callable to bring the views up to date at once.
    void layoutAnnotations();

    struct Entry;
    struct Cluster;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyCamera(const MapCamera& camera);
    void settle(bool animated);
    void scheduleLayout();
    // The steps of one layout, in order.
    struct Layout;
    void showVisibleTiles();
    bool isHeld(const Entry& entry) const;
    void gatherOnScreen(Layout& layout);
    void collide(Layout& layout);
    void placeGroups(Layout& layout);
    void putAway(const Layout& layout);
    bool showPlaced(Layout& layout, std::vector<MapAnnotationView*>& shown);
    MapAnnotationView* makeView(MapAnnotation* annotation);
    // Puts a view back for reuse. Within a layout it stays on screen until the layout ends, so a
    // view that only changes hands is never hidden and shown again.
    void release(MapAnnotationView* view);
    // Hides what was put back and is still unused, and lets go of views beyond what reuse needs;
    // true when it hid any.
    bool finishReleases();
    void quietly(MapAnnotationView& view, const std::function<void()>& change);
    void restack(std::vector<MapAnnotationView*> shown);
    MapAnnotationView* viewAt(const QPointF& point) const;
    void setDrag(MapAnnotationView& view, MapDragState state);
    void paintGraticule(QPainter& painter);
    void paintScale(QPainter& painter);
    void placeButtons();

    Options options_;
    TileMapViewClient* client_ = nullptr;
    MapCamera camera_;
    std::optional<MapRegion> pendingRegion_;
    // The region last set before the map was first drawn, fitted again to each size until then.
    std::optional<MapRegion> undrawnRegion_;
    bool drawn_ = false;
    std::unique_ptr<MapTileLayer> tiles_;
    std::vector<TilePlacement> placements_;

    std::vector<std::unique_ptr<Entry>> entries_;
    std::map<const MapAnnotation*, Entry*> byAnnotation_;
    std::vector<std::unique_ptr<Cluster>> clusters_;
    std::map<std::string, ViewFactory> factories_;
    // Views put back, hidden, by reuse identifier; and those put back during the layout under way,
    // still shown, which reusableView hands out first while `reuseShown_` is set.
    std::map<std::string, std::vector<MapAnnotationView*>> pool_;
    std::map<std::string, std::vector<MapAnnotationView*>> released_;
    bool reuseShown_ = false;
    MapAnnotation* selected_ = nullptr;
    // A view being deselected, kept by its annotation until the delegate has been told.
    MapAnnotationView* keeping_ = nullptr;

    std::vector<std::shared_ptr<MapOverlay>> overlays_;

    // Pointer gestures.
    std::optional<QPointF> pressAt_;
    QPointF lastAt_;
    bool panning_ = false;
    MapAnnotationView* pressedView_ = nullptr;
    MapAnnotationView* dragging_ = nullptr;
    QPointF dragGrab_;

    // A region set with animation: from where to where, the centre's path in world points of the
    // lower zoom, and that zoom.
    struct Flight {
        MapCamera from;
        MapCamera to;
        QPointF a;
        QPointF b;
        double zoom = 0;
    };
    void stopAnimation();
    void animationFrame();
    std::optional<Flight> flight_;
    KeyedAnimations motion_;
    QTimer* wheelSettle_ = nullptr;
    bool layoutScheduled_ = false;
    QAbstractButton* zoomInButton_ = nullptr;
    QAbstractButton* zoomOutButton_ = nullptr;
};

} // namespace korvane
