// The built program's spots screen on the road a person takes: the map of the service's tiles and
// public spots, a spot found by name and selected (its sun plan asked and drawn), a place found by
// name moving the map there, and a pin dropped there from the map's menu getting a plan of its
// own. Judged from the service's journal (the spots queries with their variables, the tiles and
// the spot pictures fetched) and pictures of the screen.
#include "KorvaneCore/json/JSONValue.h"
#include "ProgramRoadTesting.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

using namespace korvane::endtoend;
using korvane::JSONValue;

// Nairobi: no public spot near it, and an ASCII name that the offline place list holds.
constexpr double nairobiLatitude = -1.2864;
constexpr double nairobiLongitude = 36.8172;

struct SpotsRoad : ProgramRoad {
    // The desktop's opener stands in for the browser: it writes down each address it is given,
    // and takes the page unless the desktop has no browser.
    virtual bool hasBrowser() const { return true; }
    void SetUp() override {
        ProgramRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        standInForTheBrowser(hasBrowser());
    }
    std::string opened() const { return pagesAsked(); }

    // Lisbon found by name and chosen among the results; its spot, its sun plan asked.
    void chooseLisbon() {
        focus("Spots");
        press("ctrl+f");
        EXPECT_TRUE(session.type("Lisbon"));
        press("Return");
        ASSERT_TRUE(waitForMenu()) << log();
        press("Down");
        press("Return");
        ASSERT_TRUE(waitForJournal([&] { return !asked("Spot").empty() && !asked("SpotSunPlan").empty(); }))
            << log();
    }
    // The inspector scrolled to its end, where "Open in Maps" is (at 1218, 830).
    void scrollInspectorToItsEnd() {
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(session.click("Spots", 1140, 500, 5));
        }
    }

    std::size_t answered(std::string_view prefix) const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            n += entry.kind == Kind::request && entry.method == "GET" && entry.path.starts_with(prefix) &&
                 entry.status == 200;
        }
        return n;
    }
    // The tiles fetched at `zoom` or deeper whose square holds the point.
    std::size_t tilesOver(double latitude, double longitude, int zoom) const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            int z = 0, x = 0, y = 0;
            if (entry.status != 200 ||
                std::sscanf(entry.path.c_str(), "/tiles/%d/%d/%d.png", &z, &x, &y) != 3 || z < zoom) {
                continue;
            }
            const double n2 = std::ldexp(1.0, z);
            const double phi = latitude * M_PI / 180;
            const int px = static_cast<int>(std::floor((longitude + 180) / 360 * n2));
            const int py = static_cast<int>(std::floor((1 - std::asinh(std::tan(phi)) / M_PI) / 2 * n2));
            n += px == x && py == y;
        }
        return n;
    }
    static double number(const JSONValue& variables, const char* key) {
        const JSONValue* value = variables[key];
        return value && value->doubleValue() ? *value->doubleValue() : NAN;
    }
    static bool boundsHold(const JSONValue& variables, double latitude, double longitude) {
        const JSONValue* bounds = variables["bounds"];
        return bounds && number(*bounds, "south") <= latitude && latitude <= number(*bounds, "north") &&
               number(*bounds, "west") <= longitude && longitude <= number(*bounds, "east");
    }
};

struct SpotsRoadIn : SpotsRoad, ::testing::WithParamInterface<const char*> {};

TEST_P(SpotsRoadIn, ASpotAPlaceAndADroppedPinEachGetTheirSunPlan) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+5", "Spots"));

    // The world with the public spots, on the service's own tiles.
    ASSERT_TRUE(waitForJournal([&] { return !asked("SpotsMap").empty() && answered("/tiles/") >= 4; }))
        << log();
    ASSERT_TRUE(boundsHold(asked("SpotsMap").back(), 49.84187, 24.03150)) << "the first view holds Lviv";
    ASSERT_TRUE(waitForJournal([&] { return answered("/spots-media/") >= 1; })) << "the pins' covers";
    settledScreenshot("korvane-spots-map-" + appearance);

    // A spot picked from a merged pin: at the world's zoom Lisbon's spots and Porto's are one pin,
    // named after Lisbon and standing among them. Chosen among the results, it shows its lead
    // spot, Belém Tower, and "Open in Maps" (at the end of the inspector, scrolled there) opens
    // the map where that spot lies, not where the pin stands.
    ASSERT_NO_FATAL_FAILURE(chooseLisbon());
    ASSERT_TRUE(waitForJournal([&] { return answered("/spots-media/") >= 6; })) << log();
    settledScreenshot("korvane-spots-merged-" + appearance);
    ASSERT_NO_FATAL_FAILURE(scrollInspectorToItsEnd());
    settledScreenshot("korvane-spots-merged-end-" + appearance);
    ASSERT_TRUE(session.click("Spots", 1218, 830));
    EXPECT_TRUE(waitUntil([&] { return !opened().empty(); }, 20s)) << log();
    EXPECT_NE(opened().find("ll=38.691570,-9.215980"), std::string::npos) << opened();
    EXPECT_NE(opened().find("q=Bel"), std::string::npos) << opened();
    // The map came closer to the spot; its "−" button takes it out again until Lviv is in view.
    EXPECT_TRUE(waitUntil(
        [&] {
            if (boundsHold(asked("SpotsMap").back(), 49.84187, 24.03150)) {
                return true;
            }
            EXPECT_TRUE(session.click("Spots", 957, 835));
            const std::size_t views = asked("SpotsMap").size();
            waitForJournal([&] { return asked("SpotsMap").size() > views; }, 5s);
            return false;
        },
        60s))
        << asked("SpotsMap").back().compactJSONString();
    const std::size_t spotsBefore = asked("Spot").size();
    const std::size_t spotPlansBefore = asked("SpotSunPlan").size();
    const std::size_t picturesBefore = answered("/spots-media/");

    // A spot by its place's name: the results menu lists it first; chosen, the spot is selected and its
    // detail and sun plan are asked.
    focus("Spots");
    press("ctrl+f");
    press("ctrl+a");
    EXPECT_TRUE(session.type("Lviv"));
    settledScreenshot("korvane-spots-typed-" + appearance);
    press("Return");
    ASSERT_TRUE(waitForMenu()) << log();
    // The menu as drawn, not the black box the display's own picture of the screen leaves.
    EXPECT_FALSE(holdsBlackPatch(settledScreenshot("korvane-spots-results-" + appearance)));
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] {
        return asked("Spot").size() > spotsBefore && asked("SpotSunPlan").size() > spotPlansBefore;
    })) << log();
    const JSONValue spot = asked("Spot").back();
    const JSONValue plan = asked("SpotSunPlan").back();
    ASSERT_TRUE(spot["id"] && spot["id"]->stringValue());
    ASSERT_TRUE(plan["id"] && plan["id"]->stringValue());
    EXPECT_EQ(*plan["id"]->stringValue(), *spot["id"]->stringValue()) << "the plan of the spot selected";
    // The inspector's photo tiles are pictures the service has.
    ASSERT_TRUE(waitForJournal([&] { return answered("/spots-media/") >= picturesBefore + 4; })) << log();
    settledScreenshot("korvane-spots-selected-" + appearance);

    // A place by its name: the map moves there, close enough for the place's own tiles.
    focus("Spots");
    press("ctrl+f");
    EXPECT_TRUE(session.type("Nairobi"));
    press("Return");
    ASSERT_TRUE(waitForMenu()) << log();
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] {
        const auto views = asked("SpotsMap");
        return !views.empty() && boundsHold(views.back(), nairobiLatitude, nairobiLongitude) &&
               !boundsHold(views.back(), 49.84187, 24.03150) &&
               tilesOver(nairobiLatitude, nairobiLongitude, 9) >= 1;
    })) << (asked("SpotsMap").empty() ? std::string("no view asked")
                                      : asked("SpotsMap").back().compactJSONString())
        << ", tiles over the place: " << tilesOver(nairobiLatitude, nairobiLongitude, 9) << "\n"
        << log();
    settledScreenshot("korvane-spots-place-" + appearance);

    // "Drop Pin Here" from the map's menu, near the middle of the map: the dropped pin's plan is
    // asked for where it lies, which is close to the place.
    const std::size_t plansBefore = asked("DesktopSunPlan").size();
    ASSERT_TRUE(session.click("Spots", 420, 420, 3));
    ASSERT_TRUE(waitForMenu()) << log();
    EXPECT_FALSE(holdsBlackPatch(settledScreenshot("korvane-spots-pin-menu-" + appearance)));
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] { return asked("DesktopSunPlan").size() > plansBefore; })) << log();
    const JSONValue dropped = asked("DesktopSunPlan").back();
    EXPECT_NEAR(number(dropped, "latitude"), nairobiLatitude, 0.2);
    EXPECT_NEAR(number(dropped, "longitude"), nairobiLongitude, 0.3);
    settledScreenshot("korvane-spots-dropped-" + appearance);
}

// The spots the service places, where they lie.
constexpr std::pair<double, double> belemTower{38.69157, -9.21598};
constexpr std::pair<double, double> santaLuzia{38.71180, -9.13028};
constexpr std::pair<double, double> ribeira{41.14059, -8.61147};
constexpr std::pair<double, double> caisDaRibeira{41.14039, -8.61147};
constexpr std::pair<double, double> lviv{49.84187, 24.03150};

// A spot's id: the key of its zoom-18 tile.
std::string spotKey(std::pair<double, double> at) {
    const double n = std::ldexp(1.0, 18);
    const double phi = at.first * M_PI / 180;
    const auto x = static_cast<long long>(std::floor((at.second + 180) / 360 * n));
    const auto y = static_cast<long long>(std::floor((1 - std::asinh(std::tan(phi)) / M_PI) / 2 * n));
    return "18-" + std::to_string(x) + "-" + std::to_string(y);
}

// The map's own rectangle in the window's pixels (its "−" key sits 26 points in from its
// bottom right corner).
constexpr double mapLeft = 262, mapTop = 98, mapRight = 983, mapBottom = 861;

struct MergedPinsRoad : SpotsRoadIn {
    static bool holds(const JSONValue& variables, std::pair<double, double> at) {
        return boundsHold(variables, at.first, at.second);
    }
    static double mercator(double latitude) { return std::log(std::tan(M_PI / 4 + latitude * M_PI / 360)); }
    // Where a coordinate stands in the window while the map shows the region it asked last.
    std::pair<int, int> pointOf(std::pair<double, double> at) const {
        const JSONValue region = asked("SpotsMap").back();
        const JSONValue& bounds = *region["bounds"];
        const double x =
            (at.second - number(bounds, "west")) / (number(bounds, "east") - number(bounds, "west"));
        const double top = mercator(number(bounds, "north"));
        const double y = (top - mercator(at.first)) / (top - mercator(number(bounds, "south")));
        return {static_cast<int>(std::lround(mapLeft + x * (mapRight - mapLeft))),
                static_cast<int>(std::lround(mapTop + y * (mapBottom - mapTop)))};
    }
    // A search typed into the field with Return, and the first result of its menu chosen.
    void chooseFirstResult(const std::string& text) {
        focus("Spots");
        press("ctrl+f");
        press("ctrl+a");
        EXPECT_TRUE(session.type(text));
        press("Return");
        ASSERT_TRUE(waitForMenu()) << log();
        press("Down");
        press("Return");
    }
    // The names asked of the service, by spot id.
    std::set<std::string> namesAsked() const {
        std::set<std::string> ids;
        for (const JSONValue& variables : asked("DesktopTobrinSpot")) {
            if (variables["id"] && variables["id"]->stringValue()) {
                ids.insert(*variables["id"]->stringValue());
            }
        }
        return ids;
    }
};

// A merged pin clicked opens to its spots: the map fits them, and a pin of spots the map cannot
// part lists them; split pins are named after their own spots, and nothing is picked for the user.
TEST_P(MergedPinsRoad, AMergedPinOpensToItsSpotsEachNamedAfterItself) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+5", "Spots"));
    ASSERT_TRUE(waitForJournal([&] { return !asked("SpotsMap").empty() && answered("/tiles/") >= 4; }))
        << log();

    // Lisbon's spots and Porto's, one pin at the world's zoom, chosen by name: the map fits the
    // four of them, where Lisbon's two are one pin and Porto's two another.
    chooseFirstResult("Lisbon");
    ASSERT_TRUE(waitForJournal([&] {
        const auto views = asked("SpotsMap");
        return holds(views.back(), belemTower) && holds(views.back(), ribeira) && !holds(views.back(), lviv);
    })) << asked("SpotsMap").back().compactJSONString()
        << log();
    // The field emptied, every pin shows again.
    press("ctrl+f");
    press("ctrl+a");
    press("BackSpace");
    settleJournal();
    settledScreenshot("korvane-spots-merged-pins-" + appearance);

    // Lisbon's pin clicked: the map fits its two spots, now two pins, each asked for its name.
    const std::size_t viewsBefore = asked("SpotsMap").size();
    const auto [lisbonX, lisbonY] =
        pointOf({(belemTower.first + santaLuzia.first) / 2, (belemTower.second + santaLuzia.second) / 2});
    ASSERT_TRUE(session.click("Spots", lisbonX, lisbonY));
    ASSERT_TRUE(waitForJournal([&] {
        const auto views = asked("SpotsMap");
        return views.size() > viewsBefore && holds(views.back(), belemTower) &&
               holds(views.back(), santaLuzia) && !holds(views.back(), ribeira);
    })) << "clicked at "
        << lisbonX << ", " << lisbonY << ": " << asked("SpotsMap").back().compactJSONString() << log();
    ASSERT_TRUE(waitForJournal([&] {
        const auto ids = namesAsked();
        return ids.contains(spotKey(belemTower)) && ids.contains(spotKey(santaLuzia));
    })) << log();
    settleJournal();
    settledScreenshot("korvane-spots-split-pins-" + appearance);

    // Porto by its place, then its spots' pin by name: centred on them, they still merge, and a
    // click lists what the service parts at its deepest zoom; the one chosen is the one asked.
    chooseFirstResult("Porto");
    ASSERT_TRUE(waitForJournal([&] { return holds(asked("SpotsMap").back(), ribeira); })) << log();
    settleJournal();
    chooseFirstResult("Porto");
    ASSERT_TRUE(waitForJournal([&] {
        const JSONValue view = asked("SpotsMap").back();
        return holds(view, ribeira) && holds(view, caisDaRibeira) &&
               number(*view["bounds"], "north") - number(*view["bounds"], "south") < 0.02;
    })) << asked("SpotsMap").back().compactJSONString()
        << log();
    settleJournal();
    const std::size_t spotsBefore = asked("Spot").size();
    const auto deepest = [&] {
        std::size_t n = 0;
        for (const JSONValue& view : asked("SpotsMap")) {
            n += number(view, "zoom") == 20;
        }
        return n;
    };
    ASSERT_EQ(deepest(), 0u);
    ASSERT_TRUE(session.click("Spots", static_cast<int>((mapLeft + mapRight) / 2),
                              static_cast<int>((mapTop + mapBottom) / 2)));
    ASSERT_TRUE(waitForJournal([&] { return deepest() == 1; })) << log();
    ASSERT_TRUE(waitForMenu()) << log();
    EXPECT_FALSE(holdsBlackPatch(settledScreenshot("korvane-spots-merged-list-" + appearance)));
    // The service lists Cais da Ribeira first; Ribeira leads the pin and is shown already.
    press("Down");
    press("Return");
    ASSERT_TRUE(waitForJournal([&] {
        const auto spots = asked("Spot");
        return spots.size() > spotsBefore && spots.back()["id"] && spots.back()["id"]->stringValue() &&
               *spots.back()["id"]->stringValue() == spotKey(caisDaRibeira);
    })) << log();
    settleJournal();
    settledScreenshot("korvane-spots-merged-list-chosen-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, MergedPinsRoad, ::testing::Values("light", "dark"));

// A map shown for the first time has nowhere to be yet: the area of the user's own photos moves it
// there. Only that area is asked and drawn, so no count or pin of the world comes and goes first.
TEST_P(SpotsRoadIn, OnFirstShowOnlyTheAreaTheMapSettlesOnIsLoaded) {
    const std::string appearance = GetParam();
    setAppearance(appearance);
    // Two photos of the user's, in Lisbon and in Porto.
    const std::string where = folder / "Pictures/Portugal";
    fs::create_directories(where);
    const auto made = korvane::testing::runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "testsrc2=s=320x240:r=1", "-frames:v", "2", "-q:v", "5",
                                                    where + "/IMG_%04d.jpg"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::pair<const char*, const char*> places[] = {{"38/1 42/1 0/1", "9/1 9/1 0/1"},
                                                          {"41/1 8/1 0/1", "8/1 36/1 0/1"}};
    for (int i = 0; i < 2; ++i) {
        korvane::testing::setExifTags(
            where + "/IMG_000" + std::to_string(i + 1) + ".jpg",
            {{"Exif.Photo.DateTimeOriginal", "Ascii", "2024:05:0" + std::to_string(i + 1) + " 10:00:00"},
             {"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "N"},
             {"Exif.GPSInfo.GPSLatitude", "Rational", places[i].first},
             {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "W"},
             {"Exif.GPSInfo.GPSLongitude", "Rational", places[i].second}});
    }
    signInThroughSharedFile();
    launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver({where});
    ASSERT_TRUE(sendUntilLanded(2)) << landedPhotos() << log();

    // The area of the user's photos is slow to come, as a service reading many photos' places is.
    service->holdOperation("DesktopPhotoMapSummary");
    press("ctrl+5");
    ASSERT_TRUE(waitForTitle("Spots")) << ::testing::PrintToString(windowTitles());
    ASSERT_TRUE(waitForJournal([&] { return !asked("DesktopPhotoMapSummary").empty(); })) << log();
    // Well past the map's pause before a load: the world it opened on is not asked meanwhile.
    EXPECT_FALSE(waitForJournal([&] { return !asked("SpotsMap").empty(); }, std::chrono::milliseconds(1500)))
        << asked("SpotsMap").front().compactJSONString();
    // The loading capsule's spinner turns: a picture as it is, never a settled one.
    screenshot("korvane-spots-first-show-waiting-" + appearance);
    service->releaseOperation("DesktopPhotoMapSummary");
    ASSERT_TRUE(waitForJournal([&] { return !asked("SpotsMap").empty(); })) << log();
    service->waitForQuietJournal(std::chrono::milliseconds(1500), std::chrono::seconds(20));
    const auto views = asked("SpotsMap");
    ASSERT_EQ(views.size(), 1u) << views.back().compactJSONString();
    EXPECT_TRUE(boundsHold(views.front(), 38.7, -9.15) && boundsHold(views.front(), 41.1333, -8.6))
        << views.front().compactJSONString();
    EXPECT_FALSE(boundsHold(views.front(), lviv.first, lviv.second)) << "the world asked first";
    ASSERT_FALSE(asked("DesktopPhotoMapSummary").empty());
    settledScreenshot("korvane-spots-first-show-" + appearance);
}

INSTANTIATE_TEST_SUITE_P(Appearances, SpotsRoadIn, ::testing::Values("light", "dark"));

// Without a browser, "Open in Maps" says so in the window, with the address to copy, rather
// than only on the terminal.
struct SpotsRoadWithoutABrowser : SpotsRoad {
    bool hasBrowser() const override { return false; }
};

TEST_F(SpotsRoadWithoutABrowser, OpenInMapsSaysInTheWindowThatNoBrowserOpenedIt) {
    setAppearance("light");
    ASSERT_NO_FATAL_FAILURE(openAtScreen("ctrl+5", "Spots"));
    ASSERT_TRUE(waitForJournal([&] { return !asked("SpotsMap").empty(); })) << log();
    ASSERT_NO_FATAL_FAILURE(chooseLisbon());
    ASSERT_NO_FATAL_FAILURE(scrollInspectorToItsEnd());
    const auto before = shownWindows();
    ASSERT_TRUE(session.click("Spots", 1218, 830));
    ASSERT_TRUE(waitUntil([&] { return !opened().empty(); }, 20s)) << log();
    EXPECT_NE(opened().find("ll=38.691570,-9.215980"), std::string::npos) << opened();
    ASSERT_FALSE(newWindowShot("korvane-no-browser-maps", before).empty());
}

} // namespace
