/*
 * Checks the spots screen from the outside: search and its results menu, moving the map, the
 * subtitle, hand-offs and links, the inspector, pending routes and the sun arc's drawing. The
 * fixture builds a screen whose hooks write into plain vectors, so a test acts on the screen or
 * model, settles the loop, then reads what was recorded. Place searches take one second of test
 * time, which lets a test change the text or start another search while one is running. The helper
 * functions for result items, subtitles and links are also called directly, with a fixed locale
 * where wording is compared.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/SpotsScreen/SpotInspectorView.h"
#include "KorvaneApp/SpotsScreen/SpotsMapView.h"
#include "KorvaneApp/SpotsScreen/SpotsScreen.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenRules.h"
#include "KorvaneApp/SpotsScreen/SpotsScreenTesting.h"
#include "KorvaneApp/SpotsScreen/SunArcView.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "Text/Locale.h"
#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// Place searches that end when the test says, each on the test's clock.
struct ScriptedPlaces : PlaceSearch {
    // Null until hooks() points it at the fixture's clock, which has to happen before the first
    // search.
    Clock* clock = nullptr;
    std::vector<std::string> asked;
    std::vector<PlaceResult> answer;
    Async<std::vector<PlaceResult>> search(std::string text, GeoBounds) override {
        // Recorded before the sleep, so a search cancelled during it is still listed.
        asked.push_back(text);
        co_await clock->sleep(1s);
        // Read after the sleep, so a search gives the answer as it stands when it wakes, not when
        // it was asked.
        co_return answer;
    }
};

struct SpotsScreenTest : SpotsModelsFixture {
    TemporaryDirectory home;
    EnvironmentVariables environment{{"XDG_CONFIG_HOME", home.path()}};
    // Shared with the screen through the hooks, so a test can change the answer after the screen
    // is built.
    std::shared_ptr<ScriptedPlaces> places = std::make_shared<ScriptedPlaces>();
    std::vector<TobrinHandoff> handoffs;
    std::vector<std::string> opened;
    std::vector<ScreenRoute> routes;
    // Stands for the route waiting outside the screen: one hook hands out a copy, another empties
    // it.
    std::optional<ScreenRoute> pending;
    std::unique_ptr<SpotsScreen> screen;

    // The closures hold this and places holds the address of the fixture's clock, so the screen
    // using them has to go before the fixture does.
    SpotsScreenHooks hooks() {
        places->clock = &clock;
        SpotsScreenHooks hooks;
        hooks.pendingRoute = [this] { return pending; };
        hooks.clearPendingRoute = [this] { pending.reset(); };
        hooks.askTobrin = [this](TobrinHandoff handoff) { handoffs.push_back(handoff); };
        hooks.showRoute = [this](ScreenRoute route) { routes.push_back(route); };
        hooks.webHost = [] { return std::string("https://korvane.com"); };
        hooks.openURL = [this](const std::string& url) { opened.push_back(url); };
        hooks.places = places;
        return hooks;
    }
    void SetUp() override {
        screen = std::make_unique<SpotsScreen>(model, inspector, hooks());
        screen->resize(1100, 700);
        // Map and model get the same region, and the settle below ends any load this starts. The
        // answer is still empty then, so a test begins without pins.
        screen->mapController()->mapView()->setRegion(MapRegion{{48.85, 2.35}, 0.5, 0.5}, false);
        model->updateViewport(48.85, 2.35, 0.5, 0.5);
        settle();
    }
    void TearDown() override {
        // The screen goes first, so the last settle runs with no screen left to react to the
        // models or call the hooks.
        screen.reset();
        SpotsModelsFixture::TearDown();
    }

    // Gives an empty list when there is no menu. A separator without text becomes a dash, while
    // one with text, as a section heading may be, keeps its words.
    std::vector<QString> menuTexts() const {
        std::vector<QString> texts;
        if (!screen->resultsMenu()) {
            return texts;
        }
        for (QAction* action : screen->resultsMenu()->actions()) {
            texts.push_back(action->isSeparator() && action->text().isEmpty() ? QString("—")
                                                                              : action->text());
        }
        return texts;
    }
    // Sets the field and the model's filter together, so a test does not rely on the field's
    // change signal to bring them into step.
    void type(const QString& text) {
        screen->searchField()->setText(text);
        model->filter.set(text.toStdString());
    }
};

} // namespace

TEST_F(SpotsScreenTest, ReturnInABlankFieldSearchesNothing) {
    type("   ");
    screen->submitSearch();
    settle();
    // The filter keeps the three spaces as typed; blankness stops the search without the text
    // being trimmed in the model.
    EXPECT_EQ(model->filter.get(), "   ");
    EXPECT_TRUE(places->asked.empty());
    EXPECT_EQ(screen->resultsMenu(), nullptr);
}

TEST_F(SpotsScreenTest, FindPutsTheCaretInTheSearchField) {
    screen->show();
    screen->mapController()->mapView()->setFocus();
    screen->searchField()->setText("Lisbon");
    settle();
    // Shows that the map holds the focus first, so the later check can pass only if the command
    // moved it. focusWidget() gives the widget chosen within a window and does not need that
    // window to be active.
    ASSERT_EQ(screen->focusWidget(), screen->mapController()->mapView());
    ASSERT_EQ(CommandRouting::targetFor("focusSearch:", screen->mapController()->mapView()), screen.get());
    screen->perform(Command{"focusSearch:", {}, nullptr});
    // The field lives in the window's toolbar, outside the screen.
    EXPECT_EQ(screen->searchField()->window()->focusWidget(), screen->searchField());
    EXPECT_EQ(screen->searchField()->selectedText(), "Lisbon") << "typing replaces the last search";
}

TEST_F(SpotsScreenTest, OnlyTheLatestSearchStillMatchingTheFieldShowsAMenu) {
    loadPins({spotPin("a", {48.85, 2.35}, "Alfama"), spotPin("b", {48.86, 2.36}, "Belem")});
    places->answer = {PlaceResult{"Alfandega", std::string("Porto, Portugal"), {41.14, -8.61}, ""}};

    // Two quick Returns: the first search is cancelled and shows nothing.
    type("alf");
    screen->submitSearch();
    type("bel");
    screen->submitSearch();
    settle();
    // Both texts reached the place search, yet the menu below belongs to "bel": the search for
    // "alf" was replaced during its one-second sleep.
    EXPECT_EQ(places->asked, (std::vector<std::string>{"alf", "bel"}));
    auto texts = menuTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Spots in view");
    // Matched by its start, which leaves room for more text after the title in the item.
    EXPECT_TRUE(texts[1].startsWith("Belem"));
    EXPECT_EQ(texts[2], "—");
    EXPECT_EQ(texts[3], "Places");
    // Kept for comparison: the same pointer after the next search means that no new menu took its
    // place.
    QMenu* shown = screen->resultsMenu();

    // Text edited while a search runs: no menu when it ends.
    type("alf");
    screen->submitSearch();
    type("alfx");
    settle();
    EXPECT_EQ(screen->resultsMenu(), shown);

    // Nothing found: one disabled item.
    places->answer.clear();
    // Matches neither Alfama nor Belem, and the place answer is now empty, so neither section has
    // anything to list and no heading appears.
    type("zzz");
    screen->submitSearch();
    settle();
    ASSERT_EQ(screen->resultsMenu()->actions().size(), 1);
    EXPECT_EQ(screen->resultsMenu()->actions()[0]->text(), "No spots or places found");
    EXPECT_FALSE(screen->resultsMenu()->actions()[0]->isEnabled());
    screen->resultsMenu()->close();
}

TEST_F(SpotsScreenTest, APlaceResultEmptiesTheFilterAndMovesTheMap) {
    type("porto");
    // Read before the call, because the new focus has to carry the next number. Two reveals of one
    // place therefore still give two different focus values.
    const int serial = model->focusSerial;
    screen->revealPlace({41.14, -8.61});
    EXPECT_EQ(model->filter.get(), "");
    EXPECT_EQ(screen->searchField()->text(), "");
    ASSERT_TRUE(model->focus.get());
    EXPECT_EQ(model->focus.get()->serial, serial + 1);
    EXPECT_EQ(model->focus.get()->target, SpotsFocus::Target(SpotsFocus::Point{{41.14, -8.61}, 0.08}));
    EXPECT_FALSE(model->selection.get());
    // The focus is set at once, but the map follows when the loop runs. The clock is not moved, so
    // this step waits on no timer.
    loop.runUntilIdle();
    EXPECT_NEAR(screen->mapController()->mapView()->region().center.latitude, 41.14, 1e-3);
}

TEST_F(SpotsScreenTest, ResultItemsListSpotsThenPlaces) {
    // A named locale fixes the thousands separator, so "1,234 photos" does not depend on the
    // machine's settings.
    const auto locale = Text::Locale::named("en_US");
    SpotPin one = spotPin("a", {0, 0}, "Alfama");
    one.photoCount = 1;
    SpotPin many = spotPin("b", {0, 0}, "Belem");
    many.photoCount = 1234;
    const auto spotsOnly = spotsResultItems({one, many}, {}, "x", locale);
    // One heading and two spots make three, so the spots begin at index 1. With no places there is
    // no second heading.
    ASSERT_EQ(spotsOnly.size(), 3u);
    EXPECT_EQ(spotsOnly[1].subtitle, std::optional<std::string>("1 photo"));
    EXPECT_EQ(spotsOnly[2].subtitle, std::optional<std::string>("1,234 photos"));
    EXPECT_EQ(spotsOnly[1].symbol, "mappin.circle");
    const auto placesOnly =
        spotsResultItems({}, {PlaceResult{"", std::nullopt, {1, 2}, ""}}, "typed", locale);
    ASSERT_EQ(placesOnly.size(), 2u);
    EXPECT_EQ(placesOnly[0].title, "Places");
    EXPECT_EQ(placesOnly[1].title, "typed"); // a place without a name takes the search text
}

TEST_F(SpotsScreenTest, SubtitleCountsSpotsInView) {
    const auto locale = Text::Locale::named("en_US");
    SpotPin merged = spotPin("m", {48.85, 2.35}, "Old town", 10);
    // A merged pin counts for the spots it holds, not as one: 10 + 1 + 1 = 12.
    loadPins({merged, spotPin("b", {48.85, 2.35}, "Belem"), spotPin("c", {48.85, 2.35}, "Castle")});
    EXPECT_EQ(spotsSubtitle(*model, locale), std::optional<std::string>("12 spots in view"));
    // Only Belem matches, whatever its capital letter, and the total stays at 12, giving "1 of
    // 12".
    model->filter.set("bel");
    EXPECT_EQ(spotsSubtitle(*model, locale), std::optional<std::string>("1 of 12 spots in view"));
    model->filter.set("");
    // A dropped pin is not a spot from the service, so the count stays at 12.
    model->dropped.set(SpotsMapModel::droppedPin({1, 1}));
    EXPECT_EQ(spotsSubtitle(*model, locale), std::optional<std::string>("12 spots in view"));
    loop.runUntilIdle();
    EXPECT_EQ(screen->chromeSubtitle(), std::optional<QString>("12 spots in view"));
    loadPins({spotPin("b", {48.85, 2.35}, "Belem")});
    EXPECT_EQ(spotsSubtitle(*model, locale), std::optional<std::string>("1 spot in view"));
    // The loader throws before it reads the empty answer, so this is a failed load and not an
    // empty one: the subtitle disappears instead of saying that there are no spots.
    failNext = true;
    loadPins({});
    EXPECT_EQ(spotsSubtitle(*model, locale), std::nullopt);
}

TEST_F(SpotsScreenTest, HandsOffLinksAndOpensOnlyTrustedPages) {
    SpotPin spot = spotPin("a", {48.8584, 2.2945}, "Tower");
    // Makes the pin's id differ from the spot id inside it; the hand-off has to use the inner one,
    // "a".
    spot.id = "spot:pin-id-not-spot-id";
    EXPECT_EQ(spotsTobrinHandoff(spot, {}), TobrinHandoff::spot("a"));
    SpotPin cell{"cell:k",      SpotPin::Shots{"k"}, {0, 0}, std::nullopt,
                 "Photos here", std::nullopt,        2,      std::nullopt};
    // A Shots pin has no spot id to hand over, so it gives nothing until there are photos, whose
    // ids then go as text: 7 becomes "7".
    EXPECT_EQ(spotsTobrinHandoff(cell, {}), std::nullopt);
    SpotPhotoItem photo{7, "Seven", SpotCover{"https://x.test/7.jpg", std::nullopt, 0, std::nullopt}, false};
    EXPECT_EQ(spotsTobrinHandoff(cell, {photo}), TobrinHandoff::photos({"7"}));
    // A dropped pin gives nothing even when photos are passed with it.
    EXPECT_EQ(spotsTobrinHandoff(SpotsMapModel::droppedPin({0, 0}), {photo}), std::nullopt);
    EXPECT_EQ(spotsTobrinHandoff(std::nullopt, {}), std::nullopt);

    EXPECT_EQ(spotWebLink("https://korvane.com", "a"),
              std::optional<std::string>("https://korvane.com/spots/a"));
    // A host stored with its slash gives no double slash, and is then trusted only as one of the
    // service's own subdomains.
    EXPECT_EQ(spotWebLink("https://www.korvane.com/", "a"),
              std::optional<std::string>("https://www.korvane.com/spots/a"));
    EXPECT_EQ(spotWebLink("https://korvane.com/", "a"), std::nullopt);
    EXPECT_EQ(spotWebLink("not a host", "a"), std::nullopt);
    // The host ends with the right letters but has no dot before them, so it is no subdomain. The
    // www host above passes because it ends with ".korvane.com".
    EXPECT_FALSE(isTrustedWebURL("https://evilkorvane.com/spots/a", "https://korvane.com"));

    // Coordinates are written with six decimals, so 48.8584 becomes 48.858400. An empty label
    // turns into "Dropped Pin", with its space encoded as %20.
    EXPECT_EQ(mapsLink(defaultMapsWebLink, {48.8584, 2.2945}, ""),
              std::optional<std::string>(std::string(defaultMapsWebLink) +
                                         "?ll=48.858400,2.294500&q=Dropped%20Pin"));
    // A base link that is not a web address gives no link at all.
    EXPECT_EQ(mapsLink("ftp://x", {0, 0}, "x"), std::nullopt);

    // Through the inspector's buttons and the screen's hooks.
    loadPins({spotPin("a", {48.8584, 2.2945}, "Tower")});
    model->select(model->pins.get()[0]);
    settle();
    ASSERT_TRUE(screen->canAskTobrin());
    screen->inspectorView()->tobrinButton()->click();
    EXPECT_EQ(handoffs, std::vector<TobrinHandoff>{TobrinHandoff::spot("a")});
    screen->inspectorView()->mapsButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("ll=48.858400,2.294500"), std::string::npos);
    // No settle follows, so canAskTobrin has to reflect the new selection at once.
    model->select(SpotsMapModel::droppedPin({0, 0}));
    EXPECT_FALSE(screen->canAskTobrin());

    // A pin merging Lisbon's spots with Porto's stands between them; Maps is sent to the spot the
    // inspector shows, in the tile its key names, not to that middle.
    const std::string key = "18-124361-100474";
    // The key reads as zoom, column and row. At zoom 18 there are 262144 columns, so the middle of
    // column 124361 is 124361.5 / 262144 * 360 - 180 = -9.215469, the longitude expected below.
    // The pin itself stands at -8.985910.
    loadPins({spotPin(key, {39.514653, -8.985910}, "Lisbon", 3)});
    model->select(model->pins.get()[0]);
    settle();
    screen->inspectorView()->mapsButton()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[1].find("ll=38.691405,-9.215469"), std::string::npos) << opened[1];
}

TEST_F(SpotsScreenTest, InspectorPicksASpotAndExpandsOnANewSelection) {
    SpotInspectorView& view = *screen->inspectorView();
    EXPECT_FALSE(view.showsPlace());
    // isHidden() tells whether the widget itself was hidden, so it works although this test does
    // not show the screen; isVisible() would be false here in either case.
    EXPECT_FALSE(view.emptyState()->isHidden());
    EXPECT_EQ(view.emptyTitle(), "Pick a spot");
    loadPins({spotPin("a", {48.85, 2.35}, "Tower")});
    view.hide(); // the user collapsed the inspector
    model->select(model->pins.get()[0]);
    settle();
    EXPECT_TRUE(view.showsPlace());
    EXPECT_FALSE(view.isHidden());
    // The title comes from the loaded detail, not from the pin, which is called "Tower"; this
    // shows that the load reached the view.
    EXPECT_EQ(view.titleText(), "Tower at dusk");
    ASSERT_TRUE(view.arc()->day());
    EXPECT_FALSE(view.shownRows().empty());
    view.hide();
    model->filter.set(""); // a re-run for the same pin leaves it collapsed
    settle();
    EXPECT_TRUE(view.isHidden());
    // Read from the temporary config folder set by the fixture. Only the presence of a saved value
    // is checked, not the sizes in it.
    const auto saved =
        PreferenceStore(PreferenceStore::standardSuite).stringValue(SpotsScreen::splitAutosaveName);
    EXPECT_TRUE(saved);
}

TEST_F(SpotsScreenTest, APendingSpotRouteIsTakenAndCleared) {
    // A route of another kind has to stay pending; clearing it here would lose it for whichever
    // screen it is meant for.
    pending = ScreenRoute::journey("j");
    screen->takePendingRoute();
    EXPECT_TRUE(pending);
    pending = ScreenRoute::spot("a");
    screen->takePendingRoute();
    EXPECT_FALSE(pending);
}

TEST(SunArc, PolarNightDrawsOnlyTheHorizon) {
    SunArcView arc;
    arc.resize(300, 120);
    // The name stays empty until setDay is called, and even a call without a day sets it.
    EXPECT_TRUE(arc.accessibleName().isEmpty());
    arc.setDay(std::nullopt);
    EXPECT_EQ(arc.accessibleName(), "Sun path");
    // At latitude 80 on this date the sun's noon height is about 90 - 80 - 23.4 = -13.4 degrees,
    // so it stays below the horizon all day.
    const auto night = SunPlanner::plan("2026-12-21", Text::TimeZone::utc(), 80, 15);
    ASSERT_TRUE(night);
    ASSERT_EQ(night->state, SunDay::State::polarNight);
    arc.setDay(*night);
    QImage image(300, 120, QImage::Format_ARGB32);
    // The last... values describe the latest drawing, so the arc has to be rendered after setDay
    // and before they are read.
    arc.render(&image);
    EXPECT_TRUE(arc.lastDrewHorizon());
    EXPECT_EQ(arc.lastCurvePointsAboveHorizon(), 0);
    EXPECT_EQ(arc.lastGoldenStretches(), 0);

    const auto summer = SunPlanner::plan("2026-06-21", Text::TimeZone::utc(), 48.85, 2.35);
    arc.setDay(*summer);
    arc.render(&image);
    EXPECT_GT(arc.lastCurvePointsAboveHorizon(), 100);
    // One golden stretch lies near sunrise and one near sunset.
    EXPECT_EQ(arc.lastGoldenStretches(), 2);
    const auto window = SunArcView::timeWindow(*summer);
    const double daylight = std::chrono::duration<double>(*summer->sunset - *summer->sunrise).count();
    // The time window opens 5% of the daylight before sunrise. With about 16 hours of daylight
    // that is some 48 minutes, checked to within one second.
    EXPECT_NEAR(std::chrono::duration<double>(*summer->sunrise - window.lower).count(), 0.05 * daylight, 1);
    // A narrow, short view still plots into one point.
    arc.resize(30, 20);
    // The margins use up the whole 30 by 20 view, so width and height are held at 1 instead of
    // reaching zero or less.
    EXPECT_EQ(arc.plotRect(), QRectF(20, 10, 1, 1));
}
