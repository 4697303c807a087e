/*
 * Shows the model's pins on a tile map and keeps the two in step. The constructor registers the
 * view factories, opens the first region and starts five observed steps that carry pins,
 * selection, focus, status and sun overlays from the model to the map. Map callbacks, menus and
 * Escape go the other way and write the viewport, the selection and the dropped pin into the
 * model; applyingSelection_ keeps the selection from echoing between the two. A click on a group
 * of spots zooms while that brings the map closer, and otherwise ends in a menu to pick from.
 */
#include "KorvaneApp/SpotsScreen/SpotsMapView.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"
#include "KorvaneApp/SpotsScreen/SpotAnnotationViews.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "Text/Locale.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The factory registered in the constructor and the lookup in makeAnnotationView must use the same
// identifier, or the dropped pin gets no DroppedPinView.
constexpr const char* droppedReuseIdentifier = "dropped";

// Asked at each move rather than kept, so a change of the reduce-motion setting counts from the
// next one.
bool animate() {
    return !AccessibilitySettings::reduceMotion();
}

// The dropped pin's marker: an accent pin with the sun glyph, draggable, never clustered away.
class DroppedPinView : public MapAnnotationView {
public:
    DroppedPinView(MapAnnotation* annotation, std::string cellKind)
        : MapAnnotationView(annotation, std::move(cellKind)) {
        resize(30, 40);
        // Half the height of 40, upwards: the bottom edge, where the tip is drawn at y 39, marks
        // the coordinate instead of the middle of the view. A new height needs a new offset.
        setCenterOffset({0, -20});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Brand::accent().resolve(this);
        QPainterPath path;
        path.addEllipse(QRectF(2, 2, 26, 26));
        path.moveTo(8, 24);
        path.lineTo(15, 39);
        path.lineTo(22, 24);
        painter.fillPath(path.simplified(), accent);
        // The sun on the horizon.
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::white);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock, so 0
        // to 180 * 16 is the upper half of the box. Its flat side lies at y 16, just above the
        // horizon line at 17.
        painter.drawChord(QRectF(9, 10, 12, 12), 0, 180 * 16);
        painter.drawLine(QPointF(7, 17), QPointF(23, 17));
        painter.drawLine(QPointF(15, 6), QPointF(15, 8));
        painter.drawLine(QPointF(9, 9), QPointF(10.4, 10.4));
        painter.drawLine(QPointF(21, 9), QPointF(19.6, 10.4));
    }
};

} // namespace

SpotsMapStatusView::SpotsMapStatusView(QWidget* parent)
    : QWidget(parent)
    , spinner_(new QProgressBar(this))
    , label_(new QLabel(this))
    , retry_(new PillButton("Try Again", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small,
                            this)) {
    // An empty range turns the progress bar into a busy indicator with no percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 6);
    label_->setFont(Brand::font(12, FontWeight::regular()).qfont());
    followAppearance();
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(10, 6, 10, 6);
    stack->setSpacing(8);
    stack->addWidget(spinner_, 0, Qt::AlignVCenter);
    stack->addWidget(label_, 1, Qt::AlignVCenter);
    stack->addWidget(retry_, 0, Qt::AlignVCenter);
    QObject::connect(retry_, &QAbstractButton::clicked, this, [this] { onRetry(); });
    setAttribute(Qt::WA_TranslucentBackground);
    // Matches shown_, which starts empty: a first show() with no state returns early as unchanged
    // and would not hide the capsule itself.
    hide();
}

// Hides QWidget's own show() for callers of this class. An unchanged state returns at once, so the
// observed step may run as often as it likes without announcing the same failure again.
void SpotsMapStatusView::show(const std::optional<SpotsMapStatus>& state) {
    if (state == shown_) {
        return;
    }
    shown_ = state;
    setVisible(state.has_value());
    spinner_->setVisible(false);
    // With no state the label and the button keep their last content under the hidden capsule, so
    // text() can still return an old message; shown() tells whether there is one.
    if (!state) {
        return;
    }
    switch (state->kind) {
    case SpotsMapStatus::Kind::failed:
        label_->setText(QString::fromStdString(state->text));
        retry_->setVisible(true);
        // Of the three kinds, only a failure is announced: it is the one that offers the user
        // something to do.
        postAccessibilityAnnouncement(state->text, false);
        break;
    case SpotsMapStatus::Kind::message:
        label_->setText(QString::fromStdString(state->text));
        retry_->setVisible(false);
        break;
    case SpotsMapStatus::Kind::loading:
        spinner_->setVisible(true);
        label_->setText("Loading…");
        retry_->setVisible(false);
        break;
    }
    adjustSize();
}

QString SpotsMapStatusView::text() const {
    return label_->text();
}
// isHidden() reports what show() asked for, even while the pane itself is not on screen yet;
// isVisible() would be false until then.
bool SpotsMapStatusView::retryShown() const {
    return !retry_->isHidden();
}
bool SpotsMapStatusView::spinnerShown() const {
    return !spinner_->isHidden();
}

// The label's ink is set when the appearance may have changed, never while painting: a paint that
// changes a child's palette asks for another paint.
void SpotsMapStatusView::followAppearance() {
    QPalette palette = label_->palette();
    const QColor secondary = SystemColor::secondaryLabel().resolve(this);
    // Setting an equal palette would only cause needless updates, as this runs on every show and
    // appearance event.
    if (palette.color(QPalette::WindowText) == secondary) {
        return;
    }
    palette.setColor(QPalette::WindowText, secondary);
    label_->setPalette(palette);
}

bool SpotsMapStatusView::event(QEvent* event) {
    if (Appearance::affects(event) || event->type() == QEvent::Show) {
        followAppearance();
    }
    return QWidget::event(event);
}

void SpotsMapStatusView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-point inset keeps the outline inside the widget: at a width of 100 the path runs
    // from 0.5 to 99.5, and the 0.5 pen reaches 0.25 beyond it on either side.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, Brand::surface().withAlpha(0.94).resolve(this));
    painter.setPen(QPen(Brand::border().resolve(this), 0.5));
    painter.drawPath(path);
}

SpotsMapView::SpotsMapView(std::shared_ptr<SpotsMapModel> model,
                           std::shared_ptr<SpotInspectorModel> inspector, TileMapView::Options options,
                           QWidget* parent)
    : QWidget(parent)
    , model_(std::move(model))
    , inspector_(std::move(inspector))
    , mapView_(new TileMapView(std::move(options), this))
    , status_(new SpotsMapStatusView(this)) {
    // It holds the keyboard for the screen's commands; the map in it is the control Tab stops at.
    setFocusPolicy(Qt::ClickFocus);
    // Client and factories are in place before the steps below add annotations, since the map
    // turns to them for its views.
    mapView_->setClient(this);
    mapView_->setAccessibleName("Spots map");
    mapView_->registerViewFactory(SpotAnnotationView::cellKindSpot,
                                  [](MapAnnotation* annotation, const std::string& identifier) {
                                      return new SpotAnnotationView(annotation, identifier);
                                  });
    mapView_->registerViewFactory(MapClusterAnnotationView::cellKindDefault,
                                  [](MapAnnotation* annotation, const std::string& identifier) {
                                      return new SpotClusterAnnotationView(annotation, identifier);
                                  });
    mapView_->registerViewFactory(droppedReuseIdentifier,
                                  [](MapAnnotation* annotation, const std::string& identifier) {
                                      return new DroppedPinView(annotation, identifier);
                                  });
    mapView_->onMenu = [this](GeoPoint at) -> QMenu* { return pinMenu(at); };
    // The map goes after the pane's own parts: from then on it asks the pane nothing.
    lifetime_.add([this] {
        mapView_->setClient(nullptr);
        mapView_->onMenu = nullptr;
    });
    status_->onRetry.subscribe(lifetime_, [this] { model_->scheduleReload(Clock::Duration::zero()); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mapView_);
    status_->raise();

    // Set before the steps start: a focus already waiting in the model then moves the map away
    // from this region instead of being overwritten by it, and the sun overlays find a latitude
    // span to scale to.
    mapView_->setRegion(firstRegion(), false);
    // Each step gets an Observing of its own, owned by lifetime_, so a change to what one step
    // reads need not run the other four.
    const auto loop = [this](void (SpotsMapView::*step)()) {
        lifetime_.own(std::make_unique<Observing>([this, step] { (this->*step)(); }));
    };
    loop(&SpotsMapView::syncAnnotations);
    loop(&SpotsMapView::applySelection);
    loop(&SpotsMapView::applyFocus);
    loop(&SpotsMapView::updateStatus);
    loop(&SpotsMapView::refreshSunOverlays);
}

// Null for an id not on the map. The pointer is borrowed from annotations_, so don't keep it past
// a sync, which may drop the pin.
SpotAnnotation* SpotsMapView::annotation(const std::string& pinId) const {
    auto found = annotations_.find(pinId);
    return found == annotations_.end() ? nullptr : found->second.get();
}

// The viewport lives in the model, so a pane built anew opens where the last one was left.
MapRegion SpotsMapView::firstRegion() const {
    if (const auto& viewport = model_->viewport.get()) {
        return MapRegion{viewport->center, viewport->latitudeDelta, viewport->longitudeDelta};
    }
    return spotsOpeningRegion();
}

void SpotsMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The region is reported first, so the model already knows the visible area when home is
    // requested.
    reportRegion();
    model_->requestHome();
}

void SpotsMapView::reportRegion() {
    const MapRegion region = mapView_->region();
    model_->updateViewport(region.center.latitude, region.center.longitude, region.latitudeDelta,
                           region.longitudeDelta);
}

// Compares by pin id and touches only what differs. With A and B on the map and B and C in the
// model, A is removed, C is added and B keeps its annotation, changed in place if its pin differs.
// Replacing B instead would lose its view and its selection on the map.
void SpotsMapView::syncAnnotations() {
    const auto pins = model_->shownPins();
    std::set<std::string> ids;
    for (const auto& pin : pins) {
        ids.insert(pin.id);
    }
    std::vector<MapAnnotation*> stale;
    for (auto entry = annotations_.begin(); entry != annotations_.end();) {
        if (ids.count(entry->first)) {
            ++entry;
            continue;
        }
        stale.push_back(entry->second.get());
        // The map lets go of the annotation in the call below; keep it alive until then.
        entry = annotations_.erase(entry);
    }
    std::vector<std::shared_ptr<MapAnnotation>> added;
    bool changed = false;
    for (const auto& pin : pins) {
        auto found = annotations_.find(pin.id);
        if (found == annotations_.end()) {
            auto annotation = std::make_shared<SpotAnnotation>(pin);
            annotations_.emplace(pin.id, annotation);
            added.push_back(annotation);
            continue;
        }
        SpotAnnotation& annotation = *found->second;
        if (annotation.pin == pin) {
            continue;
        }
        changed = true;
        annotation.pin = pin;
        // The annotation holds a coordinate apart from its pin, so the new pin alone would not
        // move it.
        const GeoPoint at = annotation.coordinate();
        if (at.latitude != pin.coordinate.latitude || at.longitude != pin.coordinate.longitude) {
            annotation.setCoordinate(pin.coordinate);
        }
        if (auto* view = dynamic_cast<SpotAnnotationView*>(mapView_->viewFor(&annotation))) {
            view->configure();
        }
        // One drawn inside a cluster has no view: the map asks a new one how it collides now (a
        // pin of several spots leads its cluster).
        annotation.changed();
    }
    if (!stale.empty()) {
        mapView_->removeAnnotations(stale);
    }
    if (!added.empty()) {
        mapView_->addAnnotations(added);
    }
    // A cluster draws its members' pins (the busiest one's cover, their counts): a cover that came
    // in for a member, or a new count, shows on the cluster as it does on the pin.
    if (changed) {
        for (MapClusterAnnotation* cluster : mapView_->clusterAnnotations()) {
            if (auto* view = dynamic_cast<SpotClusterAnnotationView*>(mapView_->viewFor(cluster))) {
                view->configure();
            }
        }
    }
    // The model may select a pin before it is on the map, where applySelection finds no annotation
    // to select. Running it again here catches up once the pin has been added.
    applySelection();
}

// Brings the map's selection to the model's, which is one pin or none. Selected clusters are not
// counted, as they are no SpotAnnotation.
void SpotsMapView::applySelection() {
    std::vector<std::string> wanted;
    if (const auto& selection = model_->selection.get()) {
        wanted.push_back(selection->id);
    }
    std::vector<SpotAnnotation*> selected;
    std::vector<std::string> current;
    for (MapAnnotation* annotation : mapView_->selectedAnnotations()) {
        if (auto* spot = dynamic_cast<SpotAnnotation*>(annotation)) {
            selected.push_back(spot);
            current.push_back(spot->pin.id);
        }
    }
    // After a click the map has usually selected the spot already, and the model's change comes
    // back here with nothing left to do.
    if (current == wanted) {
        return;
    }
    // Selecting and deselecting below may call back into annotationActivated and didDeselect,
    // which do nothing for spots while this is set. Without it, a merged pin selected through the
    // model would count as clicked: deselected at once and opened.
    applyingSelection_ = true;
    for (SpotAnnotation* spot : selected) {
        if (wanted.empty() || spot->pin.id != wanted.front()) {
            mapView_->deselectAnnotation(spot, animate());
        }
    }
    if (!wanted.empty()) {
        if (auto* annotation = this->annotation(wanted.front())) {
            mapView_->selectAnnotation(annotation, animate());
        }
    }
    applyingSelection_ = false;
}

void SpotsMapView::applyFocus() {
    const auto& focus = model_->focus.get();
    // The serial, not the place, tells requests apart: asking for the same area again with a new
    // serial moves the map again, while a rerun of this step with the old one does not pull it
    // back. appliedFocus_ starts at 0, so serial 0 counts as done.
    if (!focus || focus->serial == appliedFocus_) {
        return;
    }
    appliedFocus_ = focus->serial;
    const MapRegion region = mapView_->regionThatFits(focusRegion(*focus));
    // A pane that is not on screen jumps to the region without animation.
    mapView_->setRegion(region, animate() && window() && isVisible());
}

void SpotsMapView::updateStatus() {
    status_->show(spotsMapStatus(*model_));
    placeStatus();
}

// Centres the capsule 12 from the top with at least 16 at the left. In a pane 400 wide, a hint of
// 200 gives x 100; a hint of 500 is cut to 368 and gives x 16.
void SpotsMapView::placeStatus() {
    if (status_->isHidden()) {
        return;
    }
    status_->adjustSize();
    const int width = std::min(status_->sizeHint().width(), std::max(this->width() - 32, 0));
    status_->resize(width, status_->sizeHint().height());
    status_->move(std::max((this->width() - width) / 2, 16), 12);
    status_->raise();
}

void SpotsMapView::refreshSunOverlays() {
    const auto& selection = model_->selection.get();
    const auto day = selectedSunDay(selection, *inspector_);
    // Clears every overlay on the map, not just the sun's, so overlays added from elsewhere would
    // not survive a refresh.
    mapView_->removeOverlays(mapView_->overlays());
    if (!selection || !day) {
        return;
    }
    // From the place the day was planned for, which a pin merging several spots does not stand on.
    const GeoPoint at = inspector_->placeCoordinate().value_or(selection->coordinate);
    mapView_->addOverlays(sunOverlays(at, *day, mapView_->region().latitudeDelta));
}

// The sun overlays are sized by the visible latitude span, so they are rebuilt for each new
// region.
void SpotsMapView::regionChanged(TileMapView&, bool) {
    reportRegion();
    refreshSunOverlays();
    placeStatus();
}

MapAnnotationView* SpotsMapView::makeAnnotationView(TileMapView& map, MapAnnotation& annotation) {
    if (dynamic_cast<MapClusterAnnotation*>(&annotation)) {
        return map.reusableView(MapClusterAnnotationView::cellKindDefault, &annotation);
    }
    auto* spot = dynamic_cast<SpotAnnotation*>(&annotation);
    if (!spot) {
        return nullptr;
    }
    if (std::holds_alternative<SpotPin::Dropped>(spot->pin.kind)) {
        MapAnnotationView* view = map.reusableView(droppedReuseIdentifier, &annotation);
        if (view) {
            view->setDraggable(true);
            view->setDisplayPriority(1000);
            view->setAccessibleName("Dropped Pin");
        }
        return view;
    }
    return map.reusableView(SpotAnnotationView::cellKindSpot, &annotation);
}

namespace {

// A list of spots to pick from holds at most this many; more are parted by zooming in.
constexpr std::size_t spotsListedAtMost = 12;

// Bounds are part of the test, so callers may read pin.bounds once it holds. A pin counting 3
// spots but without bounds is handled as a single place and simply selected.
bool isMerged(const SpotPin& pin) {
    const auto* kind = std::get_if<SpotPin::Spot>(&pin.kind);
    return kind && kind->spotCount > 1 && pin.bounds;
}

// Where a list of what a view stands for opens: under it, in the screen's points.
QPoint under(const QWidget& view) {
    return view.mapToGlobal(QPoint(view.width() / 2, view.height()));
}

} // namespace

void SpotsMapView::annotationActivated(TileMapView& map, MapAnnotationView& view) {
    if (auto* cluster = dynamic_cast<MapClusterAnnotation*>(view.annotation())) {
        // A copy, since deselecting and then moving the map may regroup the cluster.
        const std::vector<MapAnnotation*> members = cluster->members();
        map.deselectAnnotation(cluster, false);
        openCluster(members, under(view));
        return;
    }
    auto* spot = dynamic_cast<SpotAnnotation*>(view.annotation());
    if (!spot || applyingSelection_) {
        return;
    }
    // Copied because selecting or opening it changes the model, which may replace the annotation's
    // pin.
    const SpotPin pin = spot->pin;
    // A pin of several spots is no place of its own to plan: picking one for the user (the
    // service's lead) would hide the others. It opens instead, as a cluster does.
    if (isMerged(pin)) {
        map.deselectAnnotation(spot, false);
        openMerged(pin, under(view));
        return;
    }
    model_->select(pin);
}

void SpotsMapView::selectedClicked(TileMapView&, MapAnnotationView& view) {
    // A merged pin selected from the search's results still opens when clicked.
    if (auto* spot = dynamic_cast<SpotAnnotation*>(view.annotation()); spot && isMerged(spot->pin)) {
        openMerged(spot->pin, under(view));
    }
}

// Zooms to the members if there is a region showing them that is close enough to count as zooming
// in; otherwise lists them. Members that are no spots are left out of the list.
void SpotsMapView::openCluster(const std::vector<MapAnnotation*>& members, QPoint anchor) {
    const auto region = mapView_->regionShowing(members);
    if (region && zoomsIn(mapView_->camera(), *region)) {
        mapView_->setRegion(*region, animate());
        return;
    }
    // As close as the map goes, or all but on one spot: a list parts them.
    std::vector<SpotPin> pins;
    for (MapAnnotation* member : members) {
        if (auto* spot = dynamic_cast<SpotAnnotation*>(member)) {
            pins.push_back(spot->pin);
        }
    }
    listMembers(pins, anchor, false);
}

// Tries three things in turn: fit the pin's bounds, come one level closer if there are too many
// spots to list, and ask the service for the spots to list.
void SpotsMapView::openMerged(const SpotPin& pin, QPoint anchor) {
    if (!isMerged(pin)) {
        return;
    }
    // Done before anything else, even if this click only zooms: a late answer to the previous
    // click would otherwise open its menu over the new region.
    if (listing_) {
        listing_->cancel();
    }
    listing_.reset();
    // A trial request with the next serial. It is committed only if it zooms in, and applyFocus
    // then moves the map, taking the serial as new.
    const SpotsFocus focus{*pin.bounds, model_->focusSerial + 1};
    if (zoomsIn(mapView_->camera(), mapView_->regionThatFits(focusRegion(focus)))) {
        model_->focusSerial += 1;
        model_->focus.set(focus);
        return;
    }
    // Too many spots for a list while the map can still come closer: a level nearer their middle.
    const MapCamera& camera = mapView_->camera();
    // With 40 spots the map comes one level closer per click until no further level is left; with
    // 12 or fewer the list comes at once. At the closest level even 40 go to the list, which shows
    // the first 12.
    if (static_cast<std::size_t>(std::get<SpotPin::Spot>(pin.kind).spotCount) > spotsListedAtMost &&
        camera.zoom + 1 <= MapCamera::maxZoom) {
        MapCamera closer = camera;
        closer.center = pin.bounds->center();
        closer.zoom = camera.zoom + 1;
        mapView_->setCamera(closer, animate());
        return;
    }
    // Zooming brings its spots no further apart: the service's deepest answer for their box
    // names them. Should it have none to give, the pin itself is picked, as before.
    auto model = model_;
    // Pin and anchor are captured by value, as the caller's references may be gone when the answer
    // arrives.
    listing_ = lifetime_.spawn([this, model, pin, anchor]() -> Async<void> {
        std::vector<SpotPin> spots;
        try {
            spots = co_await model->spotsUnder(pin);
        } catch (const CancellationError&) {
            co_return;
        } catch (...) {
            // No listing: the pin itself is picked, as when the box holds one spot.
        }
        // Checked again after the wait, because a cancelled listing can also end in an answer or
        // another error, and must then neither select nor open a menu.
        if (isCancelled()) {
            co_return;
        }
        // No spots, also after a failure, picks the merged pin; one spot picks that spot; two or
        // more are listed.
        if (spots.size() < 2) {
            model->select(spots.empty() ? pin : spots.front());
            co_return;
        }
        listMembers(spots, anchor, true);
    });
}

QMenu* SpotsMapView::memberMenu() const {
    return memberMenu_.data();
}

void SpotsMapView::listMembers(const std::vector<SpotPin>& pins, QPoint anchor, bool deepest) {
    if (pins.empty()) {
        return;
    }
    // Replaces a list still open. One that was closed has deleted itself, and the QPointer is null
    // by then.
    if (memberMenu_) {
        memberMenu_->deleteLater();
    }
    memberMenu_ = new QMenu(this);
    memberMenu_->setAttribute(Qt::WA_DeleteOnClose);
    memberMenu_->setFont(Brand::font(13, FontWeight::regular()).qfont());
    const auto items = spotsMemberItems(pins, Text::Locale::current());
    // However many the service answers, the list stays a list.
    for (std::size_t i = 0; i < pins.size() && i < spotsListedAtMost; ++i) {
        // Qt menus set the text after a tab in a column of its own, where shortcuts usually stand,
        // so the subtitles line up.
        memberMenu_->addAction(QString::fromStdString(items[i].title + "\t" + items[i].subtitle), this,
                               [this, pin = pins[i], anchor, deepest] {
                                   // In the deepest answer a merged pin cannot be parted further:
                                   // opening it could ask the same question and show the same list
                                   // again, so it is selected as it is.
                                   if (!deepest && isMerged(pin)) {
                                       openMerged(pin, anchor);
                                   } else {
                                       model_->select(pin);
                                   }
                               });
    }
    memberMenu_->popup(anchor);
}

// Clears the model's selection only if it still names this spot. When the user goes from A to B,
// the map's deselection of A may arrive after the model holds B, and must not clear it.
void SpotsMapView::didDeselect(TileMapView&, MapAnnotationView& view) {
    auto* spot = dynamic_cast<SpotAnnotation*>(view.annotation());
    if (!spot || applyingSelection_) {
        return;
    }
    const auto& selection = model_->selection.get();
    if (selection && selection->id == spot->pin.id) {
        model_->select(std::nullopt);
    }
}

bool SpotsMapView::cancelSelection() {
    if (!model_->selection.get()) {
        return false;
    }
    model_->select(std::nullopt);
    return true;
}

void SpotsMapView::keyPressEvent(QKeyEvent* event) {
    // Escape is used up only when it cleared a selection; otherwise it goes on to the parent for
    // its own use.
    if (event->key() == Qt::Key_Escape && cancelSelection()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SpotsMapView::dragStateChanged(TileMapView&, MapAnnotationView& view, MapDragState now, MapDragState) {
    // Acts once, when the drag is over; the coordinate on the way there is not reported to the
    // model.
    if (now != MapDragState::canceling && now != MapDragState::ending) {
        return;
    }
    auto* spot = dynamic_cast<SpotAnnotation*>(view.annotation());
    if (!spot || !std::holds_alternative<SpotPin::Dropped>(spot->pin.kind)) {
        return;
    }
    view.setDragState(MapDragState::none);
    model_->moveDroppedPin(spot->coordinate());
}

std::optional<MapOverlayStyle> SpotsMapView::styleForOverlay(TileMapView&, const MapOverlay& overlay) {
    return sunOverlayStyle(overlay);
}

// Built anew for each opening and deleted when closed, so "Remove Pin" reflects whether a pin
// exists at that moment.
QMenu* SpotsMapView::pinMenu(GeoPoint at) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction("Drop Pin Here", menu, [this, at] { dropPin(at); });
    if (model_->dropped.get()) {
        menu->addAction("Remove Pin", menu, [this] { removeDroppedPin(); });
    }
    return menu;
}

// There is one dropped pin at a time, so a new one replaces the last. It is set before the
// selection, which thus never names a pin the model does not hold yet.
void SpotsMapView::dropPin(GeoPoint at) {
    const SpotPin pin = SpotsMapModel::droppedPin(at);
    model_->dropped.set(pin);
    model_->selection.set(pin);
}

// The reverse order of dropPin: the selection lets go first, then the pin goes. A selected spot of
// another kind stays selected.
void SpotsMapView::removeDroppedPin() {
    const auto& selection = model_->selection.get();
    if (selection && std::holds_alternative<SpotPin::Dropped>(selection->kind)) {
        model_->selection.set(std::nullopt);
    }
    model_->dropped.set(std::nullopt);
}

} // namespace korvane
