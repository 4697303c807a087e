#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

SpotPin spot(std::string id, std::string title, std::int64_t photos, std::optional<std::string> place = {}) {
    return SpotPin{"spot:" + id,     SpotPin::Spot{id, 1}, {10, 10}, std::nullopt,
                   std::move(title), std::move(place),     photos,   std::nullopt};
}

SpotPin cell(std::string key, std::int64_t photos) {
    return SpotPin{"cell:" + key, SpotPin::Shots{key}, {10, 10}, std::nullopt,
                   "Photos here", std::nullopt,        photos,   std::nullopt};
}

struct SpotsMapModelTest : GuiThreadFixture {
    struct Call {
        GeoBounds bounds;
        int zoom;
    };
    std::vector<Call> spotsCalls;
    std::vector<Call> shotsCalls;
    // Each answer: after how long (on the clock, not tied to the load's cancellation) and what.
    std::vector<std::pair<Clock::Duration, std::function<std::vector<SpotPin>()>>> spotsAnswers;
    std::vector<SpotPin> shotsAnswer;
    std::vector<std::string> coverCalls;
    int coversInFlight = 0;
    int mostCoversInFlight = 0;
    std::function<std::optional<SpotCover>(const std::string&)> cover = [](const std::string&) {
        return std::optional<SpotCover>();
    };
    std::optional<GeoBounds> homeArea;
    int homeCalls = 0;

    std::shared_ptr<SpotsMapModel> model = std::make_shared<SpotsMapModel>(
        SpotsMapLoaders{[this](GeoBounds bounds, int zoom) -> Async<std::vector<SpotPin>> {
                            spotsCalls.push_back({bounds, zoom});
                            auto [after, answer] = spotsAnswers.at(spotsCalls.size() - 1);
                            auto late = spawn(loop, [this, after, answer]() -> Async<std::vector<SpotPin>> {
                                if (after > 0s) {
                                    co_await clock.sleep(after);
                                }
                                co_return answer();
                            });
                            co_return co_await late;
                        },
                        [this](GeoBounds bounds, int zoom) -> Async<std::vector<SpotPin>> {
                            shotsCalls.push_back({bounds, zoom});
                            co_return shotsAnswer;
                        },
                        [this](std::string key) -> Async<std::optional<SpotCover>> {
                            coverCalls.push_back(key);
                            mostCoversInFlight = std::max(mostCoversInFlight, ++coversInFlight);
                            co_await clock.sleep(100ms);
                            --coversInFlight;
                            co_return cover(key);
                        },
                        [this]() -> Async<std::optional<GeoBounds>> {
                            ++homeCalls;
                            co_await clock.sleep(1s);
                            co_return homeArea;
                        }},
        clock, 250ms, describeError);

    // The stand-in loaders sleep on the test's clock: what a case left asleep is woken and run
    // to its end before the loop goes, the model first.
    void TearDown() override {
        model.reset();
        loop.runUntilIdle();
        clock.advance(10s);
        loop.runUntilIdle();
    }

    void answerSpots(std::vector<SpotPin> pins, Clock::Duration after = 0s) {
        spotsAnswers.push_back({after, [pins] { return pins; }});
    }
    void failSpots(Clock::Duration after = 0s) {
        spotsAnswers.push_back(
            {after, []() -> std::vector<SpotPin> { throw std::runtime_error("The map broke"); }});
    }
    void loaded(std::vector<SpotPin> pins) {
        answerSpots(std::move(pins));
        model->updateViewport(10, 10, 1, 1 + spotsAnswers.size() * 0.01);
        clock.advance(250ms);
        loop.runUntilIdle();
    }
};

TEST_F(SpotsMapModelTest, ABurstOfRegionsGivesOneLoadOfTheLastAfterTheDebounce) {
    answerSpots({spot("a", "A", 1)});
    model->updateViewport(0, 179, 2, 4);
    EXPECT_TRUE(model->isLoading.get());
    clock.advance(100ms);
    model->updateViewport(0, 179, 2, 4); // the same region again changes nothing
    model->updateViewport(1, 179, 2, 4);
    clock.advance(100ms);
    model->updateViewport(2, 179, 2, 4);
    clock.advance(249ms);
    loop.runUntilIdle();
    EXPECT_TRUE(spotsCalls.empty());
    EXPECT_TRUE(model->isLoading.get());
    clock.advance(1ms);
    loop.runUntilIdle();
    ASSERT_EQ(spotsCalls.size(), 1u);
    EXPECT_EQ(spotsCalls[0].bounds, (GeoBounds{1, 177, 3, -179}));
    EXPECT_EQ(spotsCalls[0].zoom, 6);
    EXPECT_EQ(model->pins.get().size(), 1u);
    EXPECT_FALSE(model->isLoading.get());
}

TEST_F(SpotsMapModelTest, AnOlderGenerationsAnswerChangesNothing) {
    answerSpots({spot("old", "Old", 1)}, 500ms);
    answerSpots({spot("new", "New", 1)}, 1s);
    model->updateViewport(10, 10, 1, 1);
    clock.advance(250ms); // the first load is under way, answering at 0.75 s
    model->updateViewport(20, 20, 1, 1);
    clock.advance(250ms); // the second starts, answering at 1.5 s
    clock.advance(250ms);
    loop.runUntilIdle();
    ASSERT_EQ(spotsCalls.size(), 2u);
    EXPECT_TRUE(model->pins.get().empty());
    EXPECT_TRUE(model->isLoading.get());
    clock.advance(750ms);
    loop.runUntilIdle();
    ASSERT_EQ(model->pins.get().size(), 1u);
    EXPECT_EQ(model->pins.get()[0].title, "New");
    EXPECT_FALSE(model->isLoading.get());
}

TEST_F(SpotsMapModelTest, AFailureKeepsThePinsUntilALoadSucceeds) {
    loaded({spot("a", "A", 1), spot("b", "B", 2)});
    failSpots();
    model->scheduleReload(0s);
    loop.runUntilIdle();
    EXPECT_EQ(model->failure.get(), "The map broke");
    EXPECT_EQ(model->pins.get().size(), 2u);
    EXPECT_FALSE(model->isLoading.get());
    answerSpots({spot("c", "C", 1)});
    model->scheduleReload(0s);
    loop.runUntilIdle();
    EXPECT_EQ(model->failure.get(), std::nullopt);
    EXPECT_EQ(model->pins.get().size(), 1u);
}

TEST_F(SpotsMapModelTest, FilterSelectionAndSuggestions) {
    loaded({spot("1", "Café central", 5), spot("2", "Harbour", 9, "CAFE"), spot("3", "Bridge", 7)});
    model->select(model->pins.get()[2]);
    model->filter.set("  Cafe \n");
    auto shown = model->shownPins();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].id, "spot:1");
    EXPECT_EQ(shown[1].id, "spot:2");
    EXPECT_EQ(shown[2].id, "spot:3"); // selected, kept after the matches

    EXPECT_TRUE(model->suggestions("   ", 5).empty());
    std::vector<SpotPin> many;
    for (int i = 0; i < 8; ++i) {
        many.push_back(spot(std::to_string(i), "Lake " + std::to_string(i), i % 3));
    }
    loaded(many);
    const auto five = model->suggestions("lake", 5);
    ASSERT_EQ(five.size(), 5u);
    const std::vector<std::string> order{"Lake 2", "Lake 5", "Lake 1", "Lake 4", "Lake 7"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(five[i].title, order[i]);
    }
}

TEST_F(SpotsMapModelTest, FocusSpansSerialsAndTheDroppedPin) {
    const auto pin = spot("a", "A", 1);
    model->focusOn(pin);
    EXPECT_EQ(model->focus.get(), (SpotsFocus{SpotsFocus::Point{pin.coordinate, 0.01}, 1}));
    model->focusOn(pin);
    EXPECT_EQ(model->focus.get()->serial, 2);
    answerSpots({});
    model->updateViewport(10, 10, 3, 3);
    model->focusOn(pin);
    EXPECT_EQ(std::get<SpotsFocus::Point>(model->focus.get()->target).span, 0.2);
    answerSpots({});
    model->updateViewport(10, 10, 0.001, 0.001);
    model->focusOn(pin);
    EXPECT_EQ(std::get<SpotsFocus::Point>(model->focus.get()->target).span, 0.01);
    EXPECT_EQ(model->selection.get(), pin);

    // A merged pin's mean lies between its spots: a span around it can hold none of them, so the
    // map is asked to fit their box, whatever the viewport's span; a merged pin without a box, and
    // a single spot with one, are centred as before.
    SpotPin merged = spot("m", "Lisbon", 23);
    merged.kind = SpotPin::Spot{"m", 3};
    merged.coordinate = {39.51, -8.99};
    merged.bounds = GeoBounds{38.69, -9.22, 41.14, -8.61};
    model->focusOn(merged);
    EXPECT_EQ(model->focus.get(), (SpotsFocus{*merged.bounds, model->focusSerial}));
    EXPECT_EQ(model->selection.get(), merged);
    SpotPin unboxed = merged;
    unboxed.bounds.reset();
    model->focusOn(unboxed);
    EXPECT_EQ(model->focus.get(),
              (SpotsFocus{SpotsFocus::Point{unboxed.coordinate, 0.01}, model->focusSerial}));
    SpotPin single = pin;
    single.bounds = merged.bounds;
    model->focusOn(single);
    EXPECT_EQ(model->focus.get(),
              (SpotsFocus{SpotsFocus::Point{single.coordinate, 0.01}, model->focusSerial}));

    model->moveDroppedPin({1, 1});
    EXPECT_EQ(model->dropped.get(), std::nullopt);
    model->dropped.set(SpotsMapModel::droppedPin({1, 1}));
    model->selection.set(model->dropped.get());
    model->moveDroppedPin({2, 2});
    EXPECT_EQ(model->dropped.get()->coordinate, (GeoPoint{2, 2}));
    EXPECT_EQ(model->selection.get()->coordinate, (GeoPoint{2, 2}));
    EXPECT_EQ(model->shownPins().back().id, "dropped");
}

TEST_F(SpotsMapModelTest, SwitchingTheSourceKeepsADroppedSelectionAndReloadsAtOnce) {
    loaded({spot("a", "A", 1)});
    model->setSource(SpotsMapSource::spots);
    EXPECT_EQ(model->pins.get().size(), 1u);
    model->dropped.set(SpotsMapModel::droppedPin({1, 1}));
    model->selection.set(model->dropped.get());
    shotsAnswer = {cell("c1", 3)};
    model->setSource(SpotsMapSource::shots);
    EXPECT_TRUE(model->pins.get().empty());
    EXPECT_EQ(model->selection.get()->id, "dropped");
    loop.runUntilIdle();
    EXPECT_EQ(shotsCalls.size(), 1u);
    EXPECT_EQ(model->pins.get().size(), 1u);

    model->select(model->pins.get()[0]);
    model->setSource(SpotsMapSource::spots);
    EXPECT_EQ(model->selection.get(), std::nullopt);
}

TEST_F(SpotsMapModelTest, RoutesSelectAPlaceholderAndFocusTheTile) {
    EXPECT_FALSE(model->open(ScreenRoute::photo("5")));
    for (const char* key : {"17-1-1", "18-1", "18-262144-0"}) {
        EXPECT_TRUE(model->open(ScreenRoute::spot(key))) << key;
        EXPECT_EQ(model->selection.get(), std::nullopt);
        EXPECT_EQ(model->focus.get(), std::nullopt);
    }
    ASSERT_TRUE(model->open(ScreenRoute::spot("18-131072-131072")));
    const auto& selected = *model->selection.get();
    EXPECT_EQ(selected.id, "spot:18-131072-131072");
    EXPECT_EQ(selected.title, "Spots");
    const auto target = std::get<SpotsFocus::Point>(model->focus.get()->target);
    EXPECT_EQ(target.span, 0.01);
    EXPECT_EQ(target.point, (SpotTile{131072, 131072}.center()));
    // The route moved the map, so the home area no longer may.
    model->requestHome();
    EXPECT_EQ(homeCalls, 0);
}

// A loaded pin of the routed spot that merges it with others stands at their middle: the map goes
// to the spot, in the tile its key names, not to a street's span of nothing between them.
TEST_F(SpotsMapModelTest, ARouteToASpotAPinMergesGoesToTheSpotItself) {
    const std::string key = "18-124361-100474";
    SpotPin merged{"spot:" + key,
                   SpotPin::Spot{key, 3},
                   {39.514653, -8.985910},
                   GeoBounds{38.69, -9.22, 41.15, -8.61},
                   "Lisbon",
                   std::string("Lisbon"),
                   29,
                   std::nullopt};
    SpotPin alone = merged;
    alone.kind = SpotPin::Spot{key, 1};
    alone.coordinate = {38.69157, -9.21598};
    for (const SpotPin& pin : {merged, alone}) {
        loaded({pin});
        ASSERT_TRUE(model->open(ScreenRoute::spot(key)));
        EXPECT_EQ(model->selection.get(), pin);
        const auto target = std::get<SpotsFocus::Point>(model->focus.get()->target);
        EXPECT_EQ(target.span, 0.01);
        EXPECT_EQ(target.point, pin.tally() > 1 ? SpotTile::fromKey(key)->center() : pin.coordinate);
    }
}

TEST_F(SpotsMapModelTest, HomeIsAskedOnceAndNeverOverridesAMove) {
    homeArea = GeoBounds{1, 2, 3, 4};
    model->requestHome();
    model->requestHome();
    loop.runUntilIdle();
    EXPECT_EQ(homeCalls, 1);
    model->focusOn(spot("a", "A", 1));
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_TRUE(std::holds_alternative<SpotsFocus::Point>(model->focus.get()->target));
}

// The map's first region is seldom where it settles when the user's own photos have an area: no
// pin of it is loaded, drawn or counted before the home answer says whether the map moves.
TEST_F(SpotsMapModelTest, TheFirstLoadWaitsForTheHomeAreaAndLoadsOnlyWhereTheMapSettles) {
    for (const bool hasHome : {false, true}) {
        SCOPED_TRACE(hasHome ? "a home area" : "no home area");
        model->reset(false);
        spotsCalls.clear();
        spotsAnswers.clear();
        homeArea = hasHome ? std::optional<GeoBounds>(GeoBounds{38.6, -9.3, 38.8, -9.1}) : std::nullopt;
        const int serial = model->focusSerial;
        // The world first, as a map that showed nothing opens; the home question right after.
        model->updateViewport(20, hasHome ? 10 : 11, 150, 360);
        model->requestHome();
        answerSpots({spot("lisbon", "Lisbon", 23), spot("lviv", "Lviv", 11)});
        clock.advance(250ms);
        loop.runUntilIdle();
        EXPECT_TRUE(spotsCalls.empty()) << "nothing asked while the home area may move the map";
        EXPECT_TRUE(model->isLoading.get());
        EXPECT_TRUE(model->pins.get().empty());
        clock.advance(750ms);
        loop.runUntilIdle();
        if (!hasHome) {
            // No area: the region shown loads at once.
            ASSERT_EQ(spotsCalls.size(), 1u);
            EXPECT_EQ(spotsCalls[0].zoom, 0);
            EXPECT_EQ(model->pins.get().size(), 2u);
            continue;
        }
        ASSERT_TRUE(model->focus.get());
        EXPECT_EQ(model->focus.get()->serial, serial + 1);
        EXPECT_EQ(model->focus.get()->target, SpotsFocus::Target(*homeArea));
        EXPECT_TRUE(spotsCalls.empty());
        EXPECT_TRUE(model->isLoading.get());
        // Where the map went loads, after the debounce; even a map that found itself there already
        // (its report the region it had) loads once.
        model->updateViewport(20, 10, 150, 360);
        clock.advance(250ms);
        loop.runUntilIdle();
        ASSERT_EQ(spotsCalls.size(), 1u);
        EXPECT_EQ(model->pins.get().size(), 2u);
        EXPECT_FALSE(model->isLoading.get());
    }
}

// The spots of a merged pin as the service parts them at its deepest zoom, around their box.
TEST_F(SpotsMapModelTest, TheSpotsUnderAMergedPinAreAskedAtTheDeepestZoom) {
    SpotPin merged = spot("lead", "Porto", 8);
    merged.kind = SpotPin::Spot{"lead", 2};
    merged.bounds = GeoBounds{41.1405, -8.6115, 41.1407, -8.6112};
    answerSpots({spot("lead", "Ribeira", 6), spot("cais", "Cais da Ribeira", 2)});
    const auto parted = loop.run(model->spotsUnder(merged), 5s);
    ASSERT_EQ(parted.size(), 2u);
    EXPECT_EQ(parted[1].title, "Cais da Ribeira");
    ASSERT_EQ(spotsCalls.size(), 1u);
    EXPECT_EQ(spotsCalls[0].zoom, 20);
    const GeoBounds asked = spotsCalls[0].bounds;
    EXPECT_TRUE(asked.contains({41.1405, -8.6115}) && asked.contains({41.1407, -8.6112}));
    EXPECT_LT(asked.latitudeSpan(), 0.01);
    // A pin without a box has nothing under it to ask for.
    merged.bounds.reset();
    EXPECT_TRUE(loop.run(model->spotsUnder(merged), 5s).empty());
    EXPECT_EQ(spotsCalls.size(), 1u);
}

TEST_F(SpotsMapModelTest, CoversForTheBusiestFortyCellsFourAtATime) {
    std::vector<SpotPin> cells;
    for (int i = 0; i < 50; ++i) {
        cells.push_back(cell("k" + std::to_string(i), i));
    }
    shotsAnswer = cells;
    cover = [](const std::string& key) -> std::optional<SpotCover> {
        if (key == "k49") {
            return std::nullopt;
        }
        return SpotCover{"https://covers/" + key, std::nullopt, 0, std::nullopt};
    };
    model->setSource(SpotsMapSource::shots);
    model->updateViewport(10, 10, 1, 1);
    clock.advance(250ms);
    loop.runUntilIdle();
    for (int i = 0; i < 10; ++i) {
        clock.advance(100ms);
    }
    loop.runUntilIdle();
    ASSERT_EQ(coverCalls.size(), 40u);
    EXPECT_EQ(coverCalls.front(), "k49");
    EXPECT_EQ(coverCalls.back(), "k10");
    EXPECT_EQ(mostCoversInFlight, 4);
    EXPECT_EQ(model->covers.get().size(), 39u);
    EXPECT_FALSE(model->coversAsked().contains("k49"));
    const auto shown = model->shownPins();
    EXPECT_EQ(shown[48].cover->url, "https://covers/k48");

    // The cell that had no cover is asked again by the next load, the others are not.
    coverCalls.clear();
    model->scheduleReload(0s);
    loop.runUntilIdle();
    clock.advance(100ms);
    loop.runUntilIdle();
    ASSERT_GE(coverCalls.size(), 1u);
    EXPECT_EQ(coverCalls.front(), "k49");
}

TEST_F(SpotsMapModelTest, ResetForgetsTheAccountAndLateAnswersStayOut) {
    shotsAnswer = {cell("c1", 3)};
    cover = [](const std::string&) { return SpotCover{"https://c", std::nullopt, 0, std::nullopt}; };
    model->setSource(SpotsMapSource::shots);
    model->filter.set("x");
    model->updateViewport(10, 10, 1, 1);
    clock.advance(250ms);
    loop.runUntilIdle(); // the cover request is pending
    model->select(model->pins.get()[0]);
    homeArea = GeoBounds{1, 2, 3, 4};
    model->requestHome();
    model->reset(true);
    EXPECT_TRUE(model->isLoading.get()); // a load of the viewport starts at once
    EXPECT_EQ(model->selection.get(), std::nullopt);
    EXPECT_EQ(model->source.get(), SpotsMapSource::shots);
    EXPECT_EQ(model->filter.get(), "x");
    shotsAnswer = {};
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_TRUE(model->covers.get().empty());
    EXPECT_EQ(model->focus.get(), std::nullopt);
    EXPECT_EQ(shotsCalls.size(), 2u);

    // Signed out while the map waits to load: the load is called off and none is asked for nobody.
    shotsAnswer = {cell("c2", 1)};
    model->updateViewport(20, 20, 1, 1);
    EXPECT_TRUE(model->isLoading.get());
    model->reset(false);
    EXPECT_FALSE(model->isLoading.get());
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_EQ(shotsCalls.size(), 2u);
    EXPECT_TRUE(model->pins.get().empty());
}

} // namespace
