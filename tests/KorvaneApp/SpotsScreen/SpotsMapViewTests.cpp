#include "KorvaneApp/SpotsScreen/SpotAnnotationViews.h"
#include "KorvaneApp/SpotsScreen/SpotsMapRules.h"
#include "KorvaneApp/SpotsScreen/SpotsMapView.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenRules.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenTesting.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "Text/Locale.h"
#include "UI/Appearance.h"
#include "UI/SystemColor.h"
#include "testing/qt/PaintCounter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <cmath>

using namespace korvane;
using namespace korvane::testing;

namespace {

struct SpotsMapControllerTest : SpotsModelsFixture {
    std::unique_ptr<SpotsMapView> controller;

    void SetUp() override {
        controller = std::make_unique<SpotsMapView>(model, inspector, TileMapView::Options{});
        controller->resize(800, 600);
        controller->mapView()->setRegion(MapRegion{{48.85, 2.35}, 0.5, 0.5}, false);
        model->updateViewport(48.85, 2.35, 0.5, 0.5);
        settle();
    }
    void TearDown() override {
        controller.reset();
        SpotsModelsFixture::TearDown();
    }

    std::vector<std::string> selectedIds() const {
        std::vector<std::string> ids;
        for (MapAnnotation* annotation : controller->mapView()->selectedAnnotations()) {
            if (auto* spot = dynamic_cast<SpotAnnotation*>(annotation)) {
                ids.push_back(spot->pin.id);
            }
        }
        return ids;
    }
};

} // namespace

TEST_F(SpotsMapControllerTest, KeepsAnnotationsByPinIdAcrossReloads) {
    loadPins({spotPin("a", {48.85, 2.35}, "A"), spotPin("b", {48.86, 2.36}, "B"),
              spotPin("c", {48.87, 2.37}, "C")});
    ASSERT_EQ(controller->annotationCount(), 3u);
    SpotAnnotation* a = controller->annotation("spot:a");
    SpotAnnotation* b = controller->annotation("spot:b");
    ASSERT_TRUE(a && b);

    // a unchanged, b moved and renamed, c gone, d new.
    loadPins(
        {spotPin("a", {48.85, 2.35}, "A"), spotPin("b", {48.9, 2.4}, "B2"), spotPin("d", {48.8, 2.3}, "D")});
    EXPECT_EQ(controller->annotation("spot:a"), a);
    EXPECT_EQ(controller->annotation("spot:b"), b);
    EXPECT_EQ(b->pin.title, "B2");
    EXPECT_EQ(b->coordinate(), (GeoPoint{48.9, 2.4}));
    EXPECT_EQ(controller->annotation("spot:c"), nullptr);
    std::set<std::string> onMap;
    for (MapAnnotation* annotation : controller->mapView()->annotations()) {
        onMap.insert(dynamic_cast<SpotAnnotation*>(annotation)->pin.id);
    }
    EXPECT_EQ(onMap, (std::set<std::string>{"spot:a", "spot:b", "spot:d"}));
}

TEST_F(SpotsMapControllerTest, MirrorsTheSelectionBothWaysWithoutEcho) {
    SpotPin merged = spotPin("m", {48.86, 2.36}, "Merged", 4);
    merged.bounds = GeoBounds{48.8, 2.3, 48.9, 2.4};
    loadPins({spotPin("a", {48.85, 2.35}, "A"), merged});
    const int serial = model->focusSerial;

    // The model selects: the map follows, and its delegate call is not written back (which would
    // also zoom to the merged pin's bounds).
    model->select(model->pins.get()[1]);
    loop.runUntilIdle();
    EXPECT_EQ(selectedIds(), std::vector<std::string>{"spot:m"});
    EXPECT_EQ(model->focusSerial, serial);
    EXPECT_FALSE(model->focus.get());

    // The user selects on the map: the model takes it.
    controller->mapView()->deselectAnnotation(controller->annotation("spot:m"), false);
    EXPECT_FALSE(model->selection.get());
    controller->mapView()->selectAnnotation(controller->annotation("spot:a"), false);
    ASSERT_TRUE(model->selection.get());
    EXPECT_EQ(model->selection.get()->id, "spot:a");
    EXPECT_EQ(model->focusSerial, serial);

    // Escape clears the selection; with nothing selected it goes on.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(controller.get(), &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_FALSE(model->selection.get());
    loop.runUntilIdle();
    EXPECT_TRUE(selectedIds().empty());
    EXPECT_FALSE(controller->cancelSelection());
}

// A pin of several spots is no place of its own: a click zooms to fit its spots while that brings
// the map closer, and once it cannot, lists the spots the service parts at its deepest zoom; a
// cluster of pins on one spot lists its pins. Nothing is picked for the user.
TEST_F(SpotsMapControllerTest, AMergedPinOrAClusterZoomsInWhileItCanThenListsItsSpots) {
    SpotPin merged = spotPin("ribeira", {41.14060, -8.61140}, "Porto", 2);
    merged.bounds = GeoBounds{41.14059, -8.61147, 41.14061, -8.61130};
    loadPins({merged});
    const double zoomBefore = controller->mapView()->camera().zoom;
    const int serial = model->focusSerial;
    TileMapView& map = *controller->mapView();
    const auto click = [&](MapAnnotation* annotation) {
        ASSERT_TRUE(annotation);
        map.selectAnnotation(annotation, false);
        loop.runUntilIdle();
    };

    click(controller->annotation("spot:ribeira"));
    EXPECT_FALSE(model->selection.get()) << "the service's lead spot is not picked";
    EXPECT_TRUE(map.selectedAnnotations().empty());
    ASSERT_TRUE(model->focus.get());
    EXPECT_EQ(model->focus.get()->serial, serial + 1);
    EXPECT_EQ(model->focus.get()->target, SpotsFocus::Target(*merged.bounds));
    EXPECT_GT(map.camera().zoom, zoomBefore + 3);
    EXPECT_EQ(controller->memberMenu(), nullptr);

    // As close as its spots need, the service still merges them: a second click lists its
    // deepest answer, and the one chosen is selected.
    settle();
    const SpotPin ribeira = spotPin("ribeira", {41.14059, -8.61147}, "Ribeira");
    const SpotPin cais = spotPin("cais", {41.14061, -8.61130}, "Cais da Ribeira");
    deepestAnswer = std::vector<SpotPin>{ribeira, cais};
    click(controller->annotation("spot:ribeira"));
    EXPECT_EQ(model->focus.get()->serial, serial + 1) << "no zoom that would change nothing";
    QMenu* list = controller->memberMenu();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->actions().size(), 2);
    EXPECT_EQ(list->actions()[0]->text(), "Ribeira\t3 photos");
    EXPECT_EQ(list->actions()[1]->text(), "Cais da Ribeira\t3 photos");
    list->actions()[1]->trigger();
    loop.runUntilIdle();
    EXPECT_EQ(model->selection.get(), cais);
    EXPECT_EQ(selectedIds(), std::vector<std::string>{"spot:cais"});

    // A service that still gives one entry: that entry is picked.
    model->select(std::nullopt);
    deepestAnswer = std::vector<SpotPin>{merged};
    click(controller->annotation("spot:ribeira"));
    EXPECT_EQ(model->selection.get(), merged);

    // Too many for a list: a level closer to their middle while the map can come closer.
    model->select(std::nullopt);
    SpotPin crowd = merged;
    crowd.kind = SpotPin::Spot{"ribeira", 30};
    loadPins({crowd});
    const double zoomed = map.camera().zoom;
    const std::size_t listsBefore = controller->memberMenu() ? 1 : 0;
    click(controller->annotation("spot:ribeira"));
    EXPECT_NEAR(map.camera().zoom, zoomed + 1, 1e-6);
    EXPECT_EQ(controller->memberMenu() ? 1u : 0u, listsBefore);
    EXPECT_FALSE(model->selection.get());

    // Two pins on one spot at the deepest zoom cluster; the cluster lists them.
    model->select(std::nullopt);
    deepestAnswer.reset();
    loadPins({spotPin("a", {41.1406, -8.6114}, "Arcade"), spotPin("b", {41.1406, -8.6114}, "Bridge")});
    map.setCamera(MapCamera{{41.1406, -8.6114}, MapCamera::maxZoom, {}}, false);
    settle();
    map.layoutAnnotations();
    ASSERT_EQ(map.clusterAnnotations().size(), 1u);
    const double deepest = map.camera().zoom;
    click(map.clusterAnnotations().front());
    EXPECT_EQ(map.camera().zoom, deepest);
    list = controller->memberMenu();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->actions().size(), 2);
    EXPECT_EQ(list->actions()[1]->text(), "Bridge\t3 photos");
    list->actions()[1]->trigger();
    loop.runUntilIdle();
    ASSERT_TRUE(model->selection.get());
    EXPECT_EQ(model->selection.get()->id, "spot:b");
}

TEST_F(SpotsMapControllerTest, AppliesEachFocusSerialOnce) {
    model->focusSerial += 1;
    model->focus.set(SpotsFocus{SpotsFocus::Point{{40.0, -3.7}, 0.08}, model->focusSerial});
    loop.runUntilIdle();
    EXPECT_NEAR(controller->mapView()->region().center.latitude, 40.0, 1e-3);
    EXPECT_NEAR(controller->mapView()->region().center.longitude, -3.7, 1e-3);
    EXPECT_EQ(controller->appliedFocus(), model->focusSerial);

    // The user pans away; a later run of the loops (a new filter) does not pull the map back.
    controller->mapView()->setRegion(MapRegion{{10, 10}, 1, 1}, false);
    model->filter.set("x");
    settle();
    EXPECT_NEAR(controller->mapView()->region().center.latitude, 10, 1e-3);

    // An area focus grows the bounds by 1.3.
    EXPECT_EQ(focusRegion(SpotsFocus{GeoBounds{10, 20, 12, 24}, 9}), (MapRegion{{11, 22}, 2 * 1.3, 4 * 1.3}));
    EXPECT_EQ(focusRegion(SpotsFocus{GeoBounds{10, 20, 10, 20}, 9}), (MapRegion{{10, 20}, 0.005, 0.005}));
}

TEST_F(SpotsMapControllerTest, DropsRemovesAndDragsThePin) {
    std::unique_ptr<QMenu> menu(controller->pinMenu({48.8, 2.3}));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Drop Pin Here");
    menu->actions()[0]->trigger();
    ASSERT_TRUE(model->dropped.get());
    EXPECT_EQ(model->dropped.get()->coordinate, (GeoPoint{48.8, 2.3}));
    EXPECT_EQ(model->selection.get(), model->dropped.get());
    loop.runUntilIdle();
    SpotAnnotation* dropped = controller->annotation("dropped");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(selectedIds(), std::vector<std::string>{"dropped"});

    // Let go after a drag: the model's pin moves to where the marker rests.
    controller->mapView()->layoutAnnotations();
    MapAnnotationView* view = controller->mapView()->viewFor(dropped);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isDraggable());
    dropped->setCoordinate({48.7, 2.2});
    controller->dragStateChanged(*controller->mapView(), *view, MapDragState::ending, MapDragState::dragging);
    EXPECT_EQ(view->dragState(), MapDragState::none);
    EXPECT_EQ(model->dropped.get()->coordinate, (GeoPoint{48.7, 2.2}));
    EXPECT_EQ(model->selection.get()->coordinate, (GeoPoint{48.7, 2.2}));

    std::unique_ptr<QMenu> second(controller->pinMenu({0, 0}));
    ASSERT_EQ(second->actions().size(), 2);
    EXPECT_EQ(second->actions()[1]->text(), "Remove Pin");
    second->actions()[1]->trigger();
    EXPECT_FALSE(model->dropped.get());
    EXPECT_FALSE(model->selection.get());
    loop.runUntilIdle();
    EXPECT_EQ(controller->annotation("dropped"), nullptr);
}

TEST_F(SpotsMapControllerTest, StatusCapsuleFollowsTheModel) {
    SpotsMapStatusView& status = *controller->status();
    // A loaded empty area.
    loadPins({});
    EXPECT_EQ(status.text(), "No spots in this part of the map");
    EXPECT_FALSE(status.retryShown());
    EXPECT_FALSE(status.isHidden());

    // Loading, then a failure with a retry that reloads at once.
    failNext = true;
    model->scheduleReload(std::chrono::seconds(5));
    loop.runUntilIdle();
    EXPECT_EQ(status.text(), "Loading…");
    EXPECT_TRUE(status.spinnerShown());
    clock.advance(std::chrono::seconds(5));
    loop.runUntilIdle();
    ASSERT_EQ(status.shown()->kind, SpotsMapStatus::Kind::failed);
    EXPECT_TRUE(status.retryShown());
    EXPECT_EQ(status.retryButton()->text(), "Try Again");
    const int loads = spotLoads;
    failNext = false;
    answer = {spotPin("a", {48.85, 2.35}, "Alfama")};
    status.retryButton()->click();
    settle();
    EXPECT_EQ(spotLoads, loads + 1);
    EXPECT_TRUE(status.isHidden());

    // A filter nothing matches, quoted as typed.
    model->filter.set(" x ");
    loop.runUntilIdle();
    EXPECT_EQ(status.text(), "No spots in view match “ x ”");
    model->filter.set("alf");
    loop.runUntilIdle();
    EXPECT_TRUE(status.isHidden());
}

// The capsule's text takes the appearance's ink when the appearance changes; painting the capsule
// changes nothing, so one paint is all a change costs.
TEST_F(SpotsMapControllerTest, TheStatusInkFollowsTheAppearanceWithoutPaintingTwice) {
    loadPins({});
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
    SpotsMapStatusView& status = *controller->status();
    ASSERT_FALSE(status.isHidden());
    auto* label = status.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    PaintCounter::runRounds(3);
    for (AppearanceName appearance : {AppearanceName::dark, AppearanceName::light}) {
        PaintCounter paints(&status);
        Appearance::set(controller.get(), appearance);
        EXPECT_EQ(label->palette().color(QPalette::WindowText),
                  SystemColor::secondaryLabel().resolve(&status))
            << "before any paint";
        EXPECT_EQ(paints.paintsAfterTheFirstRound(), 0) << "of " << paints.count();
        EXPECT_GT(paints.count(), 0);
    }
    EXPECT_NE(SystemColor::secondaryLabel().resolve(AppearanceName::dark),
              SystemColor::secondaryLabel().resolve(AppearanceName::light));
}

TEST(SunOverlays, AWedgeAndTwoLinesAtTheScaledReach) {
    const auto day = SunPlanner::plan("2026-06-21", Text::TimeZone::utc(), 48.85, 2.35);
    ASSERT_TRUE(day);
    const auto overlays = sunOverlays({48.85, 2.35}, *day, 4);
    ASSERT_EQ(overlays.size(), 3u);
    EXPECT_EQ(overlays[0]->title(), "golden");
    EXPECT_EQ(overlays[0]->kind(), MapOverlay::Kind::polygon);
    ASSERT_EQ(overlays[0]->points().size(), 14u);
    EXPECT_EQ(overlays[0]->points().front(), (GeoPoint{48.85, 2.35}));
    EXPECT_EQ(overlays[1]->title(), "sunrise");
    EXPECT_EQ(overlays[2]->title(), "sunset");
    // r = min(4 × 0.22, 2) = 0.88 degrees along the bearing.
    const GeoPoint end = overlays[2]->points()[1];
    const double b = *day->sunsetAzimuth * M_PI / 180;
    EXPECT_NEAR(end.latitude, 48.85 + 0.88 * std::cos(b), 1e-9);
    EXPECT_NEAR(sunOverlays({48.85, 2.35}, *day, 40)[1]->points()[1].latitude,
                48.85 + 2 * std::cos(*day->sunriseAzimuth * M_PI / 180), 1e-9);
    // The last wedge vertex lies on the sunset line.
    EXPECT_NEAR(overlays[0]->points().back().latitude, end.latitude, 1e-9);

    const MapOverlayStyle sunset = sunOverlayStyle(*overlays[2]);
    EXPECT_EQ(sunset.stroke->resolve(AppearanceName::light), Brand::accent().resolve(AppearanceName::light));
    EXPECT_EQ(sunset.dashPattern, (std::vector<double>{5, 5}));
    const MapOverlayStyle sunrise = sunOverlayStyle(*overlays[1]);
    EXPECT_EQ(sunrise.stroke->resolve(AppearanceName::light),
              SystemColor::secondaryLabel().resolve(AppearanceName::light));
    EXPECT_EQ(sunrise.dashPattern, (std::vector<double>{5, 5}));
    EXPECT_EQ(sunrise.cap, Qt::RoundCap);
    const MapOverlayStyle golden = sunOverlayStyle(*overlays[0]);
    EXPECT_FALSE(golden.stroke);
    EXPECT_NEAR(golden.fill->resolve(AppearanceName::light).alphaF(), 0.16, 0.01);

    // Polar night: no sunrise or sunset, so nothing at all.
    const auto night = SunPlanner::plan("2026-12-21", Text::TimeZone::utc(), 80, 15);
    ASSERT_TRUE(night);
    EXPECT_TRUE(sunOverlays({80, 15}, *night, 4).empty());
}

TEST_F(SpotsMapControllerTest, DrawsSunOverlaysOnlyForThePlaceTheInspectorShows) {
    loadPins({spotPin("a", {48.85, 2.35}, "A")});
    const SpotPin pin = model->pins.get()[0];
    model->select(pin);
    loop.runUntilIdle();
    EXPECT_TRUE(controller->mapView()->overlays().empty()); // the inspector shows nothing yet
    inspector->select(pin);
    settle();
    ASSERT_TRUE(inspector->sunDay());
    model->filter.set(""); // any change re-runs the loop
    controller->regionChanged(*controller->mapView(), false);
    ASSERT_EQ(controller->mapView()->overlays().size(), 3u);
    model->select(std::nullopt);
    loop.runUntilIdle();
    EXPECT_TRUE(controller->mapView()->overlays().empty());

    // A pin merging three spots stands at their middle; the lines start where its spot lies, in the
    // tile its key names.
    const std::string key = "18-124361-100474";
    SpotPin merged = spotPin(key, {39.514653, -8.985910}, "Lisbon", 3);
    loadPins({merged});
    model->select(merged);
    inspector->select(merged);
    settle();
    controller->regionChanged(*controller->mapView(), false);
    ASSERT_EQ(controller->mapView()->overlays().size(), 3u);
    for (const MapOverlay* overlay : controller->mapView()->overlays()) {
        EXPECT_EQ(overlay->points().front(), SpotTile::fromKey(key)->center()) << overlay->title();
    }
}

// What a map opens on when it has shown nothing yet: the whole world, so every spot is in view.
TEST_F(SpotsModelsFixture, AMapThatShowedNothingYetOpensOnTheWholeWorld) {
    SpotsMapView fresh(model, inspector, TileMapView::Options{});
    fresh.resize(800, 600);
    fresh.show();
    // The window lays the map out after it is shown; the map is placed once it has.
    QApplication::processEvents();
    settle();
    const MapRegion shown = fresh.mapView()->region();
    EXPECT_GE(shown.longitudeDelta, 359.9);
    EXPECT_NEAR(shown.center.latitude, spotsOpeningRegion().center.latitude, 1);
    ASSERT_TRUE(model->viewport.get());
    EXPECT_GE(model->viewport.get()->longitudeDelta, 359.9) << "the world is what loads first";
    fresh.hide();

    // Back on the screen, the map shows what it showed last.
    model->updateViewport(48.85, 2.35, 0.5, 0.5);
    SpotsMapView again(model, inspector, TileMapView::Options{});
    again.resize(800, 600);
    again.show();
    QApplication::processEvents();
    settle();
    EXPECT_NEAR(again.mapView()->region().center.latitude, 48.85, 0.01);
    EXPECT_LT(again.mapView()->region().longitudeDelta, 2);
}

// Each number on the map counts what the window's count does: spots for spots, photos for the
// user's own cells, a cluster the sum of its pins; at every zoom the numbers add up to the count.
TEST_F(SpotsMapControllerTest, TheNumbersOnTheMapAddUpToTheCountInViewAtEveryZoom) {
    const auto cellPin = [](std::string key, GeoPoint at, std::int64_t photos) {
        return SpotPin{"cell:" + key, SpotPin::Shots{key}, at,     std::nullopt,
                       "Photos here", std::nullopt,        photos, std::nullopt};
    };
    // What the views on the map say: a cluster its badge, a pin its count, a single spot one.
    const auto numbersOnTheMap = [&] {
        controller->mapView()->layoutAnnotations();
        std::int64_t sum = 0;
        for (MapClusterAnnotation* cluster : controller->mapView()->clusterAnnotations()) {
            auto* view = dynamic_cast<SpotClusterAnnotationView*>(controller->mapView()->viewFor(cluster));
            if (view && !view->isHidden()) {
                sum += view->badgeText().remove(QChar(',')).toLongLong();
            }
        }
        for (MapAnnotation* annotation : controller->mapView()->annotations()) {
            auto* view = dynamic_cast<SpotAnnotationView*>(controller->mapView()->viewFor(annotation));
            if (!view || view->isHidden()) {
                continue;
            }
            const QString shown = view->badgeText() ? *view->badgeText() : view->countText();
            sum += shown.isEmpty() ? 1 : QString(shown).remove(QChar(',')).toLongLong();
        }
        return sum;
    };
    const auto countInView = [&] {
        const auto text = spotsSubtitle(*model, Text::Locale::named("en_US"));
        return text ? std::stoll(*text) : -1;
    };
    const struct {
        SpotsMapSource source;
        std::vector<SpotPin> pins;
        std::int64_t count;
    } cases[] = {
        {SpotsMapSource::shots,
         {cellPin("a", {48.85, 2.35}, 3), cellPin("b", {48.8505, 2.3505}, 2), cellPin("c", {48.95, 2.5}, 1)},
         6},
        {SpotsMapSource::spots,
         {spotPin("m", {48.85, 2.35}, "Paris", 4), spotPin("n", {48.8505, 2.3505}, "Louvre"),
          spotPin("o", {48.95, 2.5}, "Saint-Denis")},
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source == SpotsMapSource::shots ? "photos" : "spots");
        model->setSource(c.source);
        loadPins(c.pins);
        for (const double span : {4.0, 0.5, 0.005}) {
            SCOPED_TRACE(span);
            controller->mapView()->setRegion(MapRegion{{48.85, 2.35}, span, span}, false);
            loadPins(c.pins);
            EXPECT_EQ(countInView(), c.count);
            if (span == 4.0) {
                EXPECT_FALSE(controller->mapView()->clusterAnnotations().empty()) << "close pins cluster";
            }
            // Only what the view holds is counted on it; at the street's span the far pin is out.
            std::int64_t inView = 0;
            const MapRegion region = controller->mapView()->region();
            const GeoBounds shown = GeoBounds::around(region.center.latitude, region.center.longitude,
                                                      region.latitudeDelta, region.longitudeDelta);
            for (const SpotPin& pin : c.pins) {
                if (shown.contains(pin.coordinate)) {
                    inView += pin.tally();
                }
            }
            EXPECT_EQ(numbersOnTheMap(), inView);
            // A selected pin leaves its cluster and stands over the others, which stay in sight:
            // counted beside it, not hidden under it.
            model->select(model->pins.get()[1]);
            loop.runUntilIdle();
            EXPECT_EQ(numbersOnTheMap(), inView) << "with a selection";
            model->select(std::nullopt);
            loop.runUntilIdle();
        }
    }
}

// A pin inside a cluster that comes back merging several spots leads its cluster, as one would that
// was loaded so, though it had no view of its own to say so.
TEST_F(SpotsMapControllerTest, APinThatBecomesSeveralSpotsLeadsItsCluster) {
    controller->mapView()->setRegion(MapRegion{{48.85, 2.35}, 4, 4}, false);
    loadPins({spotPin("a", {48.85, 2.35}, "A"), spotPin("b", {48.8505, 2.3505}, "B")});
    controller->mapView()->layoutAnnotations();
    auto clusters = controller->mapView()->clusterAnnotations();
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0]->members().front(), controller->annotation("spot:a"));
    loadPins({spotPin("a", {48.85, 2.35}, "A"), spotPin("b", {48.8505, 2.3505}, "B", 3)});
    controller->mapView()->layoutAnnotations();
    clusters = controller->mapView()->clusterAnnotations();
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0]->members().front(), controller->annotation("spot:b"));
    auto* view = dynamic_cast<SpotClusterAnnotationView*>(controller->mapView()->viewFor(clusters[0]));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->badgeText(), "4");
}

// A cluster shows its busiest cell's cover once it comes in, and says how many photos it holds.
TEST_F(SpotsMapControllerTest, AClusterOfCellsTakesItsCoverWhenItComesIn) {
    model->setSource(SpotsMapSource::shots);
    controller->mapView()->setRegion(MapRegion{{48.85, 2.35}, 4, 4}, false);
    loadPins({SpotPin{"cell:a",
                      SpotPin::Shots{"a"},
                      {48.85, 2.35},
                      std::nullopt,
                      "Photos here",
                      std::nullopt,
                      3,
                      std::nullopt},
              SpotPin{"cell:b",
                      SpotPin::Shots{"b"},
                      {48.8505, 2.3505},
                      std::nullopt,
                      "Photos here",
                      std::nullopt,
                      2,
                      std::nullopt}});
    controller->mapView()->layoutAnnotations();
    const auto clusters = controller->mapView()->clusterAnnotations();
    ASSERT_EQ(clusters.size(), 1u);
    auto* view = dynamic_cast<SpotClusterAnnotationView*>(controller->mapView()->viewFor(clusters[0]));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->badgeText(), "5");
    EXPECT_EQ(view->accessibleName(), "5 photos. Zoom in to see them");
    EXPECT_EQ(view->photo()->source(), std::nullopt);
    model->covers.modify([](auto& all) {
        all["a"] = SpotCover{"https://x.test/a.jpg", std::nullopt, 0, 1.5};
    });
    loop.runUntilIdle();
    ASSERT_TRUE(view->photo()->source());
    EXPECT_EQ(view->photo()->source()->url, "https://x.test/a.jpg");
}

TEST_F(SpotsModelsFixture, AnnotationViewsCountsSizesAndTitles) {
    // 1,234 in the disc without a cover, in the badge with one (grouped as the user's locale
    // groups, so "1,234" in English).
    const QString grouped = QString::fromStdString(Text::Locale::current().groupedInteger(1234));
    EXPECT_EQ(Text::Locale::named("en_US").groupedInteger(1234), "1,234");
    SpotAnnotation bare(spotPin("a", {0, 0}, "Alfama", 1234));
    SpotAnnotationView view(&bare, "spot");
    EXPECT_EQ(view.countText(), grouped);
    EXPECT_FALSE(view.badgeText());
    EXPECT_FALSE(view.badgeRect());
    SpotAnnotation covered(spotPin("b", {0, 0}, "Alfama", 1234,
                                   SpotCover{"https://x.test/c.jpg", std::nullopt, 0, std::nullopt}));
    view.setAnnotation(&covered);
    EXPECT_EQ(view.countText(), "");
    EXPECT_EQ(view.badgeText(), grouped);
    ASSERT_TRUE(view.badgeRect());
    EXPECT_LE(view.badgeRect()->width(), 48);

    // 42 → 56 in a 62 halo when selected; out of clusters and on top.
    EXPECT_EQ(view.photoRect().width(), 42);
    EXPECT_EQ(view.haloRect().width(), 42);
    EXPECT_EQ(view.clusteringIdentifier(), "spots");
    view.setSelected(true, false);
    EXPECT_EQ(view.photoRect().width(), 56);
    EXPECT_EQ(view.haloRect().width(), 62);
    EXPECT_EQ(view.clusteringIdentifier(), "");
    EXPECT_EQ(view.displayPriority(), 1000);
    EXPECT_EQ(view.zPriority(), 1000);
    view.setSelected(false, false);
    EXPECT_EQ(view.photoRect().width(), 42);
    EXPECT_EQ(view.displayPriority(), 750);

    // A long title is cut with an ellipsis in a 120 pill; the bands beside it let clicks through.
    SpotAnnotation longTitle(spotPin("c", {0, 0}, "The very long name of a viewpoint over the old harbour"));
    view.setAnnotation(&longTitle);
    ASSERT_TRUE(view.titleRect());
    EXPECT_EQ(view.titleRect()->width(), 120);
    EXPECT_TRUE(view.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_FALSE(view.hits(QPoint(2, 2)));
    EXPECT_TRUE(view.hits(view.haloRect().center().toPoint()));
    EXPECT_EQ(view.displayPriority(), 250);

    // A shots pin has no title and always its photo count.
    SpotPin shots{"cell:k",      SpotPin::Shots{"k"}, {0, 0}, std::nullopt,
                  "Photos here", std::nullopt,        1,      std::nullopt};
    SpotAnnotation cell(shots);
    view.setAnnotation(&cell);
    EXPECT_EQ(view.countText(), "1");
    EXPECT_FALSE(view.titleText());

    // A cluster of a 5-spot pin and two shots pins counts 7.
    SpotAnnotation five(spotPin("f", {0, 0}, "Five", 5));
    SpotAnnotation other(shots);
    MapClusterAnnotation cluster("spots", {&five, &cell, &other});
    SpotClusterAnnotationView clusterView(&cluster, "cluster");
    EXPECT_EQ(clusterView.badgeText(), "7");
    EXPECT_EQ(clusterView.accessibleName(), "7 spots. Zoom in to see them");
    EXPECT_EQ(clusterView.size(), QSize(56, 56));
}
