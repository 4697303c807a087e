// The spots map and the spot inspector of a signed-in run against the local service: the models
// over their production loaders, the public spots merging by zoom, each place's zone and sun
// plan, and the photo map of what the uploads delivered.
#include "Concurrency/ContinuousClock.h"
#include "EndToEndTesting.h"
#include "Imaging/ImageSource.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Spots/PlaceLookup.h"
#include "KorvaneApp/Spots/SpotsLoaders.h"
#include "KorvaneApp/SpotsScreen/SpotsMapRules.h"
#include "KorvaneApp/SpotsScreen/SpotsMapView.h"
#include "KorvaneApp/SpotsScreen/SpotsScreen.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenRules.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "Text/Locale.h"
#include "UI/Animation.h"
#include "testing/qt/PictureLoads.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

using namespace korvane;
using namespace korvane::endtoend;

namespace {

struct SpotsRoadTest : RunFixture {
    std::shared_ptr<SpotsMapModel> map;
    std::shared_ptr<SpotInspectorModel> inspector;

    // The models as the spots screen's components make them, without the debounce: each region
    // is asked at once.
    void makeModels() {
        map = std::make_shared<SpotsMapModel>(liveSpotsMapLoaders(runtime->network()),
                                              ContinuousClock::shared(), Clock::Duration::zero(),
                                              describeError);
        const auto auth = runtime->auth();
        inspector = std::make_shared<SpotInspectorModel>(
            liveSpotInspectorLoaders(
                runtime->network(),
                [auth]() -> std::optional<std::string> {
                    return auth->user() ? auth->user()->slug : std::nullopt;
                },
                std::make_shared<OfflinePlaces>()),
            [] { return std::chrono::system_clock::now(); }, describeError);
    }
    void TearDown() override {
        // A pin's cover a closed screen gave up still loads until its download and decoding hand
        // back; none may outlive the case, or the leak checker finds it at exit.
        EXPECT_TRUE(korvane::testing::waitForNoRunningLoads(loop, RemoteImagePipeline::shared()));
        // Every load has landed by now (each case waits for its own): nothing answers a gone loop.
        map.reset();
        inspector.reset();
        RunFixture::TearDown();
    }

    void show(double latitude, double longitude, double latitudeDelta, double longitudeDelta) {
        map->updateViewport(latitude, longitude, latitudeDelta, longitudeDelta);
        ASSERT_TRUE(loop.runUntil([&] { return !map->isLoading.get(); }, 20s));
        ASSERT_EQ(map->failure.get(), std::nullopt);
    }
    void inspect(const SpotPin& pin) {
        inspector->select(pin);
        ASSERT_TRUE(loop.runUntil(
            [&] { return !inspector->isLoadingDetail.get() && inspector->timeZone.get().has_value(); }, 20s));
        ASSERT_EQ(inspector->detailFailure.get(), std::nullopt);
    }
    const SpotPin* pinTitled(std::string_view title) const {
        for (const SpotPin& pin : map->pins.get()) {
            if (pin.title == title) {
                return &pin;
            }
        }
        return nullptr;
    }
};

TEST_F(SpotsRoadTest, PublicSpotsMergeByZoomAndEachPlaceHasItsZoneAndSunPlan) {
    start();
    signIn();
    makeModels();

    // Portugal whole: Lisbon's two spots are one pin, Porto's another.
    show(39.8, -8.6, 5, 8);
    ASSERT_EQ(map->pins.get().size(), 2u);
    const SpotPin* lisbon = pinTitled("Lisbon");
    ASSERT_TRUE(lisbon);
    EXPECT_EQ(std::get<SpotPin::Spot>(lisbon->kind).spotCount, 2);
    EXPECT_EQ(lisbon->photoCount, 23);
    EXPECT_EQ(lisbon->place, "Lisbon");
    ASSERT_TRUE(lisbon->cover);
    EXPECT_TRUE(pinTitled("Porto"));

    // A few streets of Lisbon: the two spots part.
    show(38.70, -9.17, 0.05, 0.1);
    ASSERT_EQ(map->pins.get().size(), 2u);
    for (const SpotPin& pin : map->pins.get()) {
        EXPECT_EQ(std::get<SpotPin::Spot>(pin.kind).spotCount, 1) << pin.id;
    }
    const auto belem = std::find_if(map->pins.get().begin(), map->pins.get().end(),
                                    [](const SpotPin& pin) { return pin.photoCount == 14; });
    ASSERT_NE(belem, map->pins.get().end());
    const SpotPin tower = *belem;

    inspect(tower);
    ASSERT_TRUE(inspector->detail.get());
    EXPECT_EQ(inspector->title(), "Belém Tower");
    EXPECT_EQ(inspector->detail.get()->place, "Lisbon");
    EXPECT_EQ(inspector->detail.get()->photoCount, 14);
    EXPECT_EQ(inspector->photos().size(), 8u);
    for (const SpotPhotoItem& photo : inspector->photos()) {
        EXPECT_FALSE(photo.isOwn);
    }
    // The tiles of the inspector and the pin's cover are pictures the service serves.
    std::vector<std::string> pictures{tower.cover->url};
    for (const SpotPhotoItem& photo : inspector->photos()) {
        pictures.push_back(photo.cover.url);
    }
    pictures.push_back(pictures.back().substr(0, pictures.back().size() - 10) + ".jpg");
    for (const std::string& url : pictures) {
        SCOPED_TRACE(url);
        EXPECT_NE(url.find("/spots-media/"), std::string::npos);
        const std::string fetched = folder.path() + "/picture.jpg";
        const auto got = korvane::testing::runCommand({"curl", "-sSf", "-o", fetched, url});
        ASSERT_EQ(got.exitCode, 0) << got.output;
        const auto picture = ImageSource::decode(korvane::testing::readText(fetched));
        ASSERT_TRUE(picture);
        EXPECT_GT(picture->width, picture->height);
    }
    EXPECT_EQ(inspector->timeZone.get()->identifier(), "Europe/Lisbon");
    EXPECT_FALSE(inspector->zoneIsEstimate.get());
    const auto day = inspector->sunDay();
    ASSERT_TRUE(day);
    EXPECT_EQ(day->state, SunDay::State::normal);
    EXPECT_TRUE(day->sunrise && day->sunset);

    // A route names the spot by its tile key and finds the loaded pin.
    EXPECT_TRUE(map->open(ScreenRoute::spot(std::get<SpotPin::Spot>(tower.kind).id)));
    EXPECT_EQ(map->selection.get(), tower);

    // A pin dropped near Tromsø takes the nearest city's name and the Arctic's zone; one dropped
    // mid-ocean has no name and the zone of its longitude's hours.
    inspect(SpotsMapModel::droppedPin(GeoPoint{69.66, 18.94}));
    EXPECT_EQ(inspector->title(), "Tromsø");
    EXPECT_EQ(inspector->timeZone.get()->identifier(), "Europe/Oslo");
    EXPECT_FALSE(inspector->zoneIsEstimate.get());
    inspect(SpotsMapModel::droppedPin(GeoPoint{-10, -150}));
    EXPECT_EQ(inspector->title(), "Dropped Pin");
    EXPECT_EQ(inspector->timeZone.get()->identifier(), "Etc/GMT+10");
    EXPECT_FALSE(inspector->zoneIsEstimate.get());

    // Nobody's own photos yet: no home area, and no cells.
    EXPECT_EQ(loop.run(loadHomeBounds(runtime->network()), 20s), std::nullopt);
    map->setSource(SpotsMapSource::shots);
    ASSERT_TRUE(loop.runUntil([&] { return !map->isLoading.get(); }, 20s));
    EXPECT_TRUE(map->pins.get().empty());
    expectNothingUnexpected();
}

// A merged pin chosen among the search results: its mean position lies between its spots (Lisbon's
// two and Porto's merge at the zoom of half the world), so the map must fit the spots themselves,
// not a street's span around that mean, or the area it loads holds none of them.
TEST_F(SpotsRoadTest, AMergedPinChosenAmongTheResultsShowsItsSpots) {
    start();
    signIn();
    makeModels();
    // No flight: the map lands on the chosen pin's area at once.
    const bool reduceMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    SpotsScreenHooks hooks;
    hooks.places = std::make_shared<OfflinePlaces>();
    auto screen = std::make_unique<SpotsScreen>(map, inspector, hooks);
    screen->resize(1100, 700);
    screen->show();
    const auto settled = [&] {
        return loop.runUntil([&] { return !map->isLoading.get(); }, 20s) && !map->failure.get();
    };
    screen->mapController()->mapView()->setRegion(MapRegion{{45, 0}, 40, 60}, false);
    ASSERT_TRUE(settled());
    const SpotPin* portugal = pinTitled("Lisbon");
    ASSERT_TRUE(portugal);
    ASSERT_EQ(std::get<SpotPin::Spot>(portugal->kind).spotCount, 4) << "Lisbon's and Porto's spots, merged";
    const SpotPin merged = *portugal;

    screen->revealSpot(merged.id);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto& viewport = map->viewport.get();
            return viewport && viewport->latitudeDelta < 10 && !map->isLoading.get();
        },
        20s));
    ASSERT_EQ(map->failure.get(), std::nullopt);
    // Still selected: the pin of the same lead spot, now merging Lisbon's two only.
    ASSERT_TRUE(map->selection.get());
    EXPECT_EQ(map->selection.get()->id, merged.id);
    // Every spot of the merged pin is in the area now shown, and the map says nothing of an empty area.
    int spots = 0;
    for (const SpotPin& pin : map->pins.get()) {
        spots += std::get<SpotPin::Spot>(pin.kind).spotCount;
    }
    EXPECT_EQ(spots, 4) << ::testing::PrintToString(map->pins.get().size());
    const GeoBounds shown =
        GeoBounds::around(map->viewport.get()->center.latitude, map->viewport.get()->center.longitude,
                          map->viewport.get()->latitudeDelta, map->viewport.get()->longitudeDelta);
    for (const GeoPoint at :
         {GeoPoint{38.69157, -9.21598}, GeoPoint{38.71180, -9.13028}, GeoPoint{41.14059, -8.61147}}) {
        EXPECT_TRUE(shown.contains(at)) << at.latitude << ", " << at.longitude;
    }
    loop.runUntilIdle();
    EXPECT_EQ(spotsMapStatus(*map), std::nullopt);
    EXPECT_TRUE(screen->mapController()->status()->isHidden())
        << screen->mapController()->status()->text().toStdString();
    screen.reset();
    AccessibilitySettings::setReduceMotion(reduceMotion);
    expectNothingUnexpected();
}

// The service's public spots, as it places them.
struct KnownSpot {
    const char* name;
    const char* city;
    GeoPoint at;
};
constexpr KnownSpot knownSpots[] = {
    {"Belém Tower", "Lisbon", {38.69157, -9.21598}},
    {"Miradouro de Santa Luzia", "Lisbon", {38.71180, -9.13028}},
    {"Ribeira", "Porto", {41.14059, -8.61147}},
    {"Cais da Ribeira", "Porto", {41.14039, -8.61147}},
    {"Rynok Square", "Lviv", {49.84187, 24.03150}},
    {"Tromsø Bridge", "Tromsø", {69.64890, 18.95530}},
    {"Cerro San Cristóbal", "Santiago", {-33.42540, -70.63300}},
    {"Sydney Opera House", "Sydney", {-33.85678, 151.21530}},
};

// At every zoom a pin that merges spots stands among them, is named after the city of one of them
// (a single spot after itself) and merges only spots near each other on the map; a merged pin picked shows
// its lead spot where that spot lies, for its sun plan and its map link as the zoom changes; and the count in
// view is what the pins count.
TEST_F(SpotsRoadTest, MergedPinsStandAmongTheirSpotsAndAPickedOneIsWhereItsSpotLies) {
    start();
    signIn();
    makeModels();
    const struct {
        const char* view;
        double latitude, longitude, latitudeDelta, longitudeDelta;
    } views[] = {
        {"the world", 20, 10, 170, 360},     {"Europe", 50, 10, 40, 60},
        {"Portugal", 39.8, -8.6, 5, 8},      {"Lisbon", 38.70, -9.17, 0.05, 0.1},
        {"the Pacific", -20, 170, 100, 160},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        ASSERT_NO_FATAL_FAILURE(show(v.latitude, v.longitude, v.latitudeDelta, v.longitudeDelta));
        ASSERT_FALSE(map->pins.get().empty());
        std::int64_t spots = 0;
        for (const SpotPin& pin : map->pins.get()) {
            SCOPED_TRACE(pin.title);
            ASSERT_TRUE(pin.bounds);
            std::vector<const KnownSpot*> members;
            for (const KnownSpot& spot : knownSpots) {
                if (pin.bounds->contains(spot.at)) {
                    members.push_back(&spot);
                }
            }
            const auto kind = std::get<SpotPin::Spot>(pin.kind);
            EXPECT_EQ(members.size(), static_cast<std::size_t>(kind.spotCount));
            EXPECT_TRUE(pin.bounds->contains(pin.coordinate));
            EXPECT_TRUE(std::any_of(members.begin(), members.end(), [&](const KnownSpot* spot) {
                return pin.title == (kind.spotCount > 1 ? spot->city : spot->name);
            }));
            // Near each other at this zoom: none farther from the pin than a tenth of the view.
            for (const KnownSpot* spot : members) {
                EXPECT_LE(std::hypot(spot->at.latitude - pin.coordinate.latitude,
                                     spot->at.longitude - pin.coordinate.longitude),
                          v.longitudeDelta / 10)
                    << spot->name;
            }
            spots += pin.tally();
        }
        const auto count = spotsSubtitle(*map, Text::Locale::named("en_US"));
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, std::to_string(spots) + (spots == 1 ? " spot in view" : " spots in view"));
    }

    // Lisbon's two spots and Porto's, merged at the zoom of Europe, under Belém Tower, its lead.
    ASSERT_NO_FATAL_FAILURE(show(50, 10, 40, 60));
    const SpotPin* lisbon = pinTitled("Lisbon");
    ASSERT_TRUE(lisbon);
    ASSERT_EQ(std::get<SpotPin::Spot>(lisbon->kind).spotCount, 4);
    const SpotPin merged = *lisbon;
    const GeoPoint belem = knownSpots[0].at;
    inspect(merged);
    EXPECT_EQ(inspector->title(), "Belém Tower");
    EXPECT_EQ(inspector->placeCoordinate(), belem);
    const auto day = inspector->sunDay();
    ASSERT_TRUE(day);
    EXPECT_EQ(day, SunPlanner::plan(*inspector->shownDayKey(), *inspector->timeZone.get(), belem.latitude,
                                    belem.longitude));
    const auto link = mapsLink(defaultMapsWebLink, *inspector->placeCoordinate(), inspector->title());
    ASSERT_TRUE(link);
    EXPECT_NE(link->find("ll=38.691570,-9.215980"), std::string::npos) << *link;

    // Closer in, the same spot leads a pin of Lisbon's two, then stands alone: the same place,
    // asked for once, planned alike.
    const auto asked = [&](const char* operation) {
        const auto journal = service->journal();
        return std::count_if(journal.begin(), journal.end(),
                             [&](const LocalServiceEntry& entry) { return entry.operation == operation; });
    };
    const auto spotQueries = asked("Spot");
    for (const auto& [latitudeDelta, longitudeDelta] : {std::pair{5.0, 8.0}, std::pair{0.05, 0.1}}) {
        ASSERT_NO_FATAL_FAILURE(show(38.70, -9.17, latitudeDelta, longitudeDelta));
        const auto same = std::find_if(map->pins.get().begin(), map->pins.get().end(),
                                       [&](const SpotPin& pin) { return pin.id == merged.id; });
        ASSERT_NE(same, map->pins.get().end());
        inspector->select(*same);
        loop.runUntilIdle();
        EXPECT_EQ(inspector->placeCoordinate(), belem);
        EXPECT_EQ(inspector->sunDay(), day);
    }
    EXPECT_EQ(asked("Spot"), spotQueries);
    expectNothingUnexpected();
}

TEST_F(SpotsRoadTest, ThePhotoMapHoldsTheDeliveredPhotosWhereTheyWereTaken) {
    // Degrees, minutes and seconds as cameras write them.
    const auto gps = [](const std::string& photo, const std::string& latitude, const std::string& longitude) {
        const auto result =
            korvane::testing::runCommand({"exiv2", "-M", "set Exif.GPSInfo.GPSLatitudeRef Ascii N", "-M",
                                          "set Exif.GPSInfo.GPSLatitude Rational " + latitude, "-M",
                                          "set Exif.GPSInfo.GPSLongitudeRef Ascii E", "-M",
                                          "set Exif.GPSInfo.GPSLongitude Rational " + longitude, photo});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    };
    const std::string first = makeNoiseJPEG(media(), "IMG_0001.jpg", 40, "2024:05:01 10:00:00");
    gps(first, "49/1 50/1 0/1", "24/1 1/1 0/1");
    const std::string second = makeNoiseJPEG(media(), "IMG_0002.jpg", 48, "2024:05:01 10:05:00");
    gps(second, "49/1 51/1 0/1", "24/1 2/1 0/1");
    // No position: on no map.
    const std::string third = makeNoiseJPEG(media(), "IMG_0003.jpg", 32, "2024:05:01 10:10:00");

    start();
    signIn();
    addAndStart({first, second, third}, 3);
    // Waited for with the loop turning: the batch's own work runs on it.
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return service->landedIdentical({first, second, third}, Kind::photo);
        },
        60s))
        << "phase " << static_cast<int>(state().phase) << " active " << state().active << " items " << [&] {
               std::string out;
               for (const UploadItem& item : state().items) {
                   out += item.name + ":" + std::to_string(static_cast<int>(item.status)) + " ";
               }
               return out;
           }();
    waitUntilSettled();
    makeModels();

    // The home area is the box of the two placed photos.
    map->requestHome();
    ASSERT_TRUE(loop.runUntil([&] { return map->focus.get().has_value(); }, 20s));
    const auto* home = std::get_if<GeoBounds>(&map->focus.get()->target);
    ASSERT_TRUE(home);
    EXPECT_NEAR(home->south, 49 + 50 / 60.0, 1e-6);
    EXPECT_NEAR(home->north, 49 + 51 / 60.0, 1e-6);
    EXPECT_NEAR(home->west, 24 + 1 / 60.0, 1e-6);
    EXPECT_NEAR(home->east, 24 + 2 / 60.0, 1e-6);

    map->setSource(SpotsMapSource::shots);
    show(49.84, 24.03, 4, 6);
    ASSERT_EQ(map->pins.get().size(), 1u);
    const SpotPin cell = map->pins.get().front();
    EXPECT_EQ(cell.photoCount, 2);
    EXPECT_EQ(cell.title, "Photos here");
    // The cell's cover is its newest photo.
    ASSERT_TRUE(loop.runUntil(
        [&] { return map->covers.get().contains(std::get<SpotPin::Shots>(cell.kind).cell); }, 20s));
    EXPECT_EQ(map->shownPins().front().cover->aspect, 1.0);

    inspect(cell);
    const auto& detail = inspector->detail.get();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->photoCount, 2);
    ASSERT_EQ(detail->photos.size(), 2u);
    // Newest first: the one that landed last (the uploads send side by side, in no set order).
    std::vector<std::string> landed;
    for (const LocalServiceEntry& entry : service->landings(Kind::photo)) {
        if (entry.name != "IMG_0003.jpg") {
            landed.insert(landed.begin(), entry.name);
        }
    }
    EXPECT_EQ((std::vector<std::string>{detail->photos[0].title, detail->photos[1].title}), landed);
    EXPECT_TRUE(detail->photos[0].isOwn);
    EXPECT_TRUE(inspector->timeZone.get()->identifier() == "Europe/Kyiv" ||
                inspector->timeZone.get()->identifier() == "Europe/Kiev")
        << inspector->timeZone.get()->identifier();
    EXPECT_TRUE(inspector->sunDay());

    // Zoomed in to a street, the two photos a kilometre apart are cells of their own.
    show(49.84, 24.03, 0.05, 0.06);
    EXPECT_EQ(map->pins.get().size(), 2u);
    // Their covers' rounds end before the models go.
    ASSERT_TRUE(loop.runUntil([&] { return map->covers.get().size() >= 3; }, 20s));
    expectNothingUnexpected();
}

} // namespace
