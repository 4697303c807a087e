/*
 * Draws the spots screen over the fixture's models and saves six pictures, three states in each of
 * two appearances, into the test build folder. Thirty pins enter once through the fixture's
 * loader; each pass then clears the selection, selects one pin and runs a search, settling the
 * loop and sending posted events before a picture is taken. Both passes share one screen, so
 * selection, search text and menu have to be cleared between them.
 */
#include "KorvaneApp/SpotsScreen/SpotInspectorView.h"
#include "KorvaneApp/SpotsScreen/SpotsMapView.h"
#include "KorvaneApp/SpotsScreen/SpotsScreen.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenTesting.h"
#include "KorvaneApp/SpotsScreen/SunArcView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "UI/Appearance.h"
#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>

using namespace korvane;
using namespace korvane::testing;

namespace {

// Gives the same two places for any text and region without suspending, so a search here needs no
// clock time of its own to end.
struct NoPlaces : PlaceSearch {
    Async<std::vector<PlaceResult>> search(std::string, GeoBounds) override {
        co_return std::vector<PlaceResult>{
            PlaceResult{"Paris", std::string("Île-de-France, France"), {48.8566, 2.3522}, ""},
            PlaceResult{"Parisot", std::string("Occitanie, France"), {44.26, 1.86}, ""}};
    }
};

struct SpotsScreenRender : SpotsModelsFixture {
    TemporaryDirectory home;
    // Has to follow home, whose path it reads while being built. The base fixture with its models
    // exists before the variable is set; the screen is built after it.
    EnvironmentVariables environment{{"XDG_CONFIG_HOME", home.path()}};
};

QColor pixel(const QImage& image, QPointF at) {
    // Widget positions are logical and image pixels physical: at a ratio of 2, the point (100, 4)
    // is read at (200, 8).
    return image.pixelColor((at * image.devicePixelRatio()).toPoint());
}

} // namespace

// Renders the screen with clusters, a selected spot with its sun overlays and inspector, and the
// results menu, in light and dark, for people to look at; checks the colours that carry meaning.
TEST_F(SpotsScreenRender, ClustersSelectionAndResultsInLightAndDark) {
    Brand::registerFonts(brandFontsFolder());
    SpotsScreenHooks hooks;
    hooks.places = std::make_shared<NoPlaces>();
    auto screen = std::make_unique<SpotsScreen>(model, inspector, hooks);
    screen->resize(1200, 760);
    screen->show();
    QCoreApplication::sendPostedEvents();
    screen->mapController()->mapView()->setRegion(MapRegion{{48.86, 2.34}, 0.6, 0.9}, false);
    std::vector<SpotPin> pins;
    const char* names[] = {"Pont Neuf",          "Montmartre steps", "Trocadéro",
                           "Canal Saint-Martin", "Louvre courtyard", "Île Saint-Louis"};
    for (int i = 0; i < 30; ++i) {
        // i / 6 is a whole-number division giving five columns of six pins. Pin 7 lands at 48.80 +
        // 0.02 + 0.003 = 48.823 and 2.25 + 0.04 + 0.004 = 2.294.
        const double lat = 48.80 + (i % 6) * 0.02 + (i / 6) * 0.003;
        const double lon = 2.25 + (i / 6) * 0.04 + (i % 3) * 0.004;
        pins.push_back(spotPin(std::to_string(i), {lat, lon}, names[i % 6], i % 5 == 0 ? 1234 : 1));
    }
    // Gives the model the same centre and spans as the map above, so the reload asks for what the
    // map shows.
    model->updateViewport(48.86, 2.34, 0.6, 0.9);
    loadPins(pins);
    screen->mapController()->mapView()->layoutAnnotations();
    QCoreApplication::sendPostedEvents();

    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    const auto shoot = [&](QWidget* widget, const char* name) {
        QImage image = widget->grab().toImage();
        EXPECT_TRUE(image.save(out.filePath(QString::fromLatin1(name)))) << name;
        return image;
    };
    for (auto [appearance, suffix] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::set(screen.get(), appearance);
        // The dark pass starts with the pin selected by the light pass, which would otherwise show
        // in its clusters picture.
        model->select(std::nullopt);
        settle();
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(screen->mapController()->mapView()->clusterAnnotations().empty()) << suffix;
        shoot(screen.get(), (std::string("spots-clusters-") + suffix + ".png").c_str());

        model->select(model->pins.get()[7]);
        settle();
        screen->mapController()->regionChanged(*screen->mapController()->mapView(), false);
        screen->mapController()->mapView()->layoutAnnotations();
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(screen->mapController()->mapView()->overlays().size(), 3u) << suffix;
        const QImage selected =
            shoot(screen.get(), (std::string("spots-selected-") + suffix + ".png").c_str());
        // The inspector's background follows the appearance.
        const QPoint inside =
            screen->inspectorView()->mapTo(screen.get(), QPoint(screen->inspectorView()->width() - 4, 4));
        // rgb() leaves out alpha, so just the red, green and blue parts are compared.
        EXPECT_EQ(pixel(selected, inside).rgb(), Brand::background().resolve(appearance).rgb()) << suffix;

        screen->searchField()->setText("pont");
        screen->submitSearch();
        settle();
        ASSERT_TRUE(screen->resultsMenu()) << suffix;
        // Set on the menu itself, so its picture does not depend on the menu taking the appearance
        // over from the screen.
        Appearance::set(screen->resultsMenu(), appearance);
        QCoreApplication::sendPostedEvents();
        shoot(screen->resultsMenu(), (std::string("spots-results-") + suffix + ".png").c_str());
        screen->resultsMenu()->close();
        screen->searchField()->clear();
        settle();
    }
}
