// The built program's spots screen on the road a person takes: the map of the service's tiles and
// public spots, a spot found by name and selected (its sun plan asked and drawn), a place found by
// name moving the map there, and a pin dropped there from the map's menu getting a plan of its
// own. Judged from the service's journal (the spots queries with their variables, the tiles and
// the spot pictures fetched) and pictures of the screen.
#include "KorvaneCore/json/JSONValue.h"
#include "ProgramRoadTesting.h"

#include <cmath>
#include <cstdlib>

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
        if (IsSkipped() || HasFatalFailure())
            return;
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
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(session.click("Spots", 1140, 500, 5));
    }

    std::size_t answered(std::string_view prefix) const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal())
            n += entry.kind == Kind::request && entry.method == "GET" && entry.path.starts_with(prefix) &&
                 entry.status == 200;
        return n;
    }
    // The tiles fetched at `zoom` or deeper whose square holds the point.
    std::size_t tilesOver(double latitude, double longitude, int zoom) const {
        std::size_t n = 0;
        for (const LocalServiceEntry& entry : service->journal()) {
            int z = 0, x = 0, y = 0;
            if (entry.status != 200 ||
                std::sscanf(entry.path.c_str(), "/tiles/%d/%d/%d.png", &z, &x, &y) != 3 || z < zoom)
                continue;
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
            if (boundsHold(asked("SpotsMap").back(), 49.84187, 24.03150))
                return true;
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
