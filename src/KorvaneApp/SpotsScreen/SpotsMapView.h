#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/SpotsScreen/SpotsMapRules.h"
#include "KorvaneApp/Widgets/TileMapView.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;

namespace korvane {

class PillButton;
class SpotAnnotation;
class SpotInspectorModel;
class SpotsMapModel;

// The capsule floating over the map: a spinner, a message and "Try Again".
class SpotsMapStatusView : public QWidget {
public:
    explicit SpotsMapStatusView(QWidget* parent = nullptr);

    Event<> onRetry;
    void show(const std::optional<SpotsMapStatus>& state);
    const std::optional<SpotsMapStatus>& shown() const { return shown_; }
    QString text() const;
    bool retryShown() const;
    bool spinnerShown() const;
    PillButton* retryButton() const { return retry_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followAppearance();

    QProgressBar* spinner_;
    QLabel* label_;
    PillButton* retry_;
    std::optional<SpotsMapStatus> shown_;
};

// The spots screen's map pane: the model's pins kept on the map by id, the selection mirrored both
// ways without echo, focus requests carried out once each, every settled region reported, the
// dropped pin's menu and drag, and the sun's directions over the selected place.
class SpotsMapView : public QWidget, public TileMapViewClient {
public:
    SpotsMapView(std::shared_ptr<SpotsMapModel> model, std::shared_ptr<SpotInspectorModel> inspector,
                 TileMapView::Options options, QWidget* parent = nullptr);

    TileMapView* mapView() const { return mapView_; }
    SpotsMapStatusView* status() const { return status_; }
    // The annotation placed for a pin id, for the screen and the tests.
    SpotAnnotation* annotation(const std::string& pinId) const;
    std::size_t annotationCount() const { return annotations_.size(); }
    int appliedFocus() const { return appliedFocus_; }

    // The right-click menu at a coordinate: "Drop Pin Here", and "Remove Pin" while there is one.
    QMenu* pinMenu(GeoPoint at);
    void dropPin(GeoPoint at);
    void removeDroppedPin();
    // Escape: true when it cleared a selection.
    bool cancelSelection();
    // A pin merging several spots, clicked (or chosen from a list): the map zooms to fit its spots
    // while that brings it closer; once it cannot, the spots the service tells apart at its
    // deepest zoom are listed at `anchor` (global) to pick one.
    void openMerged(const SpotPin& pin, QPoint anchor);
    // The list of a group shown last, while it is up.
    QMenu* memberMenu() const;

    // TileMapViewClient
    MapAnnotationView* makeAnnotationView(TileMapView&, MapAnnotation& annotation) override;
    void annotationActivated(TileMapView&, MapAnnotationView& view) override;
    void selectedClicked(TileMapView&, MapAnnotationView& view) override;
    void didDeselect(TileMapView&, MapAnnotationView& view) override;
    void dragStateChanged(TileMapView&, MapAnnotationView& view, MapDragState now,
                          MapDragState before) override;
    std::optional<MapOverlayStyle> styleForOverlay(TileMapView&, const MapOverlay& overlay) override;
    void regionChanged(TileMapView&, bool animated) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void syncAnnotations();
    void applySelection();
    void applyFocus();
    void updateStatus();
    void refreshSunOverlays();
    void reportRegion();
    void placeStatus();
    // A cluster of pins, clicked: zoomed to show them while that brings the map closer, else listed.
    void openCluster(const std::vector<MapAnnotation*>& members, QPoint anchor);
    // The pins listed to pick one. Those of the service's deepest answer are picked as they are;
    // a cluster's merged pin opens in its turn.
    void listMembers(const std::vector<SpotPin>& pins, QPoint anchor, bool deepest);
    // The region last reported to the model, or the opening one when none was.
    MapRegion firstRegion() const;

    std::shared_ptr<SpotsMapModel> model_;
    std::shared_ptr<SpotInspectorModel> inspector_;
    TileMapView* mapView_;
    SpotsMapStatusView* status_;
    std::map<std::string, std::shared_ptr<SpotAnnotation>> annotations_;
    int appliedFocus_ = 0;
    bool applyingSelection_ = false;
    QPointer<QMenu> memberMenu_;
    // The spots of the merged pin asked last; a newer click gives its answer up.
    std::optional<Task<void>> listing_;
    Lifetime lifetime_;
};

} // namespace korvane
