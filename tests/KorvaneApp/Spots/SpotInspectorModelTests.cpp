/*
 * Drives the inspector model with scripted loaders on a clock the tests move by hand, and checks
 * what it shows, what it asks for and what it remembers. A test selects a pin, runs the loop until
 * idle so the loaders can finish, then reads the model's fields. Where a delay is set, the clock
 * must be advanced and the loop run again before the answer lands. The call counters and the
 * generation number tell a real reload from a selection that changed nothing.
 */
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "Text/Locale.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// The id is used twice: with the "spot:" prefix as the pin's own id, which is also its key in the
// model's zone cache, and bare as the key inside its kind.
SpotPin spot(std::string id, std::int64_t photos, GeoPoint at = {38.72, -9.14}) {
    return SpotPin{"spot:" + id, SpotPin::Spot{id, 1}, at, std::nullopt, "Lisbon", "Lisbon",
                   photos,       std::nullopt};
}

// The loaders capture the fixture and read its fields when they run, so a test can change an
// answer between two selections. The model is declared last, so it is destroyed before the fields
// its loaders point to.
struct SpotInspectorModelTest : GuiThreadFixture {
    int spotCalls = 0;
    int zoneCalls = 0;
    bool failDetail = false;
    // What the service names as the place's zone; resolved as the production loader does.
    std::string zoneId = "Europe/Lisbon";
    Clock::Duration zoneDelay = 0s;
    Clock::Duration detailDelay = 0s;
    // Where the service says the spot itself lies.
    std::optional<GeoPoint> spotAt;
    // At this instant it is 11:00 in Lisbon and 19:00 in Tokyo, so the day is 2024-06-21 in both
    // zones the tests use.
    SunInstant today = *SunPlanFormat::instant("2024-06-21T10:00:00Z");

    std::shared_ptr<SpotInspectorModel> model = std::make_shared<SpotInspectorModel>(
        SpotInspectorLoaders{[this](std::string id, std::optional<std::string> place) -> Async<SpotDetail> {
                                 // Counted before the delay and the failure, so a question that is
                                 // later dropped or refused still shows up in the count.
                                 ++spotCalls;
                                 if (detailDelay > 0s) {
                                     co_await clock.sleep(detailDelay);
                                 }
                                 if (failDetail) {
                                     throw std::runtime_error("This spot is no longer on the map.");
                                 }
                                 // Twelve photos are more than the eight the model shows, and the
                                 // detail's count of 24 matches neither this list nor a pin, so a
                                 // test can tell which number was used.
                                 std::vector<SpotPhotoItem> photos;
                                 for (int i = 0; i < 12; ++i) {
                                     photos.push_back(SpotPhotoItem{
                                         i, "p", SpotCover{"u", std::nullopt, 0, std::nullopt}, false});
                                 }
                                 co_return SpotDetail{"Spot " + id, place, 24, std::nullopt, photos, spotAt};
                             },
                             [](std::string cell) -> Async<SpotDetail> {
                                 co_return SpotDetail{cell, std::nullopt, 1, std::nullopt, {}, std::nullopt};
                             },
                             [](GeoPoint) -> Async<PlaceName> { co_return PlaceName{}; },
                             [this](SpotPin, std::string) -> Async<std::optional<Text::TimeZone>> {
                                 ++zoneCalls;
                                 if (zoneDelay > 0s) {
                                     co_await clock.sleep(zoneDelay);
                                 }
                                 // A name that is no real zone gives an empty result rather than
                                 // an error, and the model then falls back to its estimate.
                                 co_return Text::TimeZone::named(zoneId);
                             }},
        [this] { return today; }, describeError);
};

// Covers two repeats of a selection: the identical pin, which must do nothing, and the same place
// with another photo count, which must swap the pin but keep the detail, the zone and the
// generation.
TEST_F(SpotInspectorModelTest, ReselectingAnEqualPinStartsNothingAndANewCountReplacesOnlyThePin) {
    const auto first = spot("a", 3);
    model->select(first);
    loop.runUntilIdle();
    ASSERT_EQ(spotCalls, 1);
    ASSERT_EQ(zoneCalls, 1);
    const auto shownDetail = model->detail.get();
    ASSERT_TRUE(shownDetail);
    EXPECT_EQ(model->timeZone.get()->identifier(), "Europe/Lisbon");
    EXPECT_FALSE(model->zoneIsEstimate.get());
    const int generation = model->generation();

    model->select(first);
    loop.runUntilIdle();
    EXPECT_EQ(spotCalls, 1);
    EXPECT_EQ(model->generation(), generation);

    auto recounted = first;
    recounted.photoCount = 4;
    model->select(recounted);
    loop.runUntilIdle();
    EXPECT_EQ(model->pin.get(), recounted);
    EXPECT_EQ(model->detail.get(), shownDetail);
    EXPECT_EQ(spotCalls, 1);
    EXPECT_EQ(zoneCalls, 1);
    EXPECT_EQ(model->generation(), generation);
    // The loader sent ids 0 to 11; the model keeps the first eight, so the last one shown has id
    // 7.
    EXPECT_EQ(model->photos().size(), 8u);
    EXPECT_EQ(model->photos()[7].id, 7);
    // The 24 comes from the loaded detail and wins over the 4 on the recounted pin.
    EXPECT_EQ(model->subtitle(Text::Locale::named("en_US")), "Lisbon · 24 photos here");
}

TEST_F(SpotInspectorModelTest, AnUnknownZoneIsEstimatedFromTheLongitudeAndNeverCached) {
    zoneId = "Mars/Olympus_Mons";
    model->select(spot("tokyo", 1, {35.68, 139.7}));
    loop.runUntilIdle();
    ASSERT_TRUE(model->timeZone.get());
    EXPECT_TRUE(model->zoneIsEstimate.get());
    // 139.7 degrees divided by 15 degrees an hour is 9.3, which rounds to 9 hours.
    EXPECT_EQ(model->timeZone.get()->offsetSeconds(today), 9 * 3600);
    // Only zones the service resolved go into the cache. A cached estimate would keep the place
    // from ever being asked about again.
    EXPECT_TRUE(model->zones().empty());
    ASSERT_TRUE(model->sunDay());
    EXPECT_EQ(model->sunDay()->date, "2024-06-21");

    // Selecting the place again asks again; a retry with an estimate asks too.
    model->select(std::nullopt);
    EXPECT_EQ(model->timeZone.get(), std::nullopt);
    model->select(spot("tokyo", 1, {35.68, 139.7}));
    loop.runUntilIdle();
    EXPECT_EQ(zoneCalls, 2);
    zoneId = "Asia/Tokyo";
    model->retry();
    loop.runUntilIdle();
    EXPECT_EQ(zoneCalls, 3);
    EXPECT_FALSE(model->zoneIsEstimate.get());
    EXPECT_EQ(model->zones().size(), 1u);
    model->retry();
    loop.runUntilIdle();
    EXPECT_EQ(zoneCalls, 3); // a resolved zone is not asked again

    // Estimates round to the nearest whole hour, with halves going away from zero: -0.1 / 15 gives
    // 0, 112.5 / 15 = 7.5 gives 8, and -7.5 gives -8.
    EXPECT_EQ(SpotInspectorModel::estimatedZone(-0.1).offsetSeconds(today), 0);
    EXPECT_EQ(SpotInspectorModel::estimatedZone(112.5).offsetSeconds(today), 8 * 3600);
    EXPECT_EQ(SpotInspectorModel::estimatedZone(-112.5).offsetSeconds(today), -8 * 3600);
}

TEST_F(SpotInspectorModelTest, ALateZoneForAnEarlierPlaceIsDroppedAndNotCached) {
    zoneDelay = 1s;
    model->select(spot("a", 1));
    // Lets the first question reach its sleep on the clock, so it is truly under way when the
    // second place is selected. Both places would be told the same zone, so only the cache keys
    // show whose answer was kept.
    loop.runUntilIdle();
    model->select(spot("b", 1, {10, 10}));
    clock.advance(1s);
    loop.runUntilIdle();
    EXPECT_FALSE(model->zones().contains("spot:a"));
    EXPECT_TRUE(model->zones().contains("spot:b"));
}

TEST_F(SpotInspectorModelTest, FailuresDroppedKeysAndDays) {
    failDetail = true;
    model->select(spot("gone", 1));
    loop.runUntilIdle();
    EXPECT_EQ(model->detailFailure.get(), "This spot is no longer on the map.");
    EXPECT_FALSE(model->isLoadingDetail.get());
    // The zone is loaded apart from the detail, so a failed detail does not take it away.
    EXPECT_TRUE(model->timeZone.get());

    const auto dropped = [](double latitude) {
        auto pin = SpotPin{SpotPin::droppedId,
                           SpotPin::Dropped{},
                           {latitude, -9.1},
                           std::nullopt,
                           "Dropped Pin",
                           std::nullopt,
                           0,
                           std::nullopt};
        // Dropped pins share one id, so their key is built from the coordinate, rounded to three
        // decimals. 38.7221 and 38.7224 both become 38.722 and share a zone, while 38.7241 becomes
        // 38.724 and is asked for separately.
        return SpotInspectorModel::zoneKey(pin);
    };
    EXPECT_EQ(dropped(38.7221), "dropped:38.722,-9.100");
    EXPECT_EQ(dropped(38.7221), dropped(38.7224));
    EXPECT_NE(dropped(38.7221), dropped(38.7241));

    // The offset stays within 366 days either way: 366 + 1 stays at 366, and -360 - 10 = -370
    // stops at -366.
    model->dayOffset.set(366);
    model->shiftDay(1);
    EXPECT_EQ(model->dayOffset.get(), 366);
    model->dayOffset.set(-360);
    model->shiftDay(-10);
    EXPECT_EQ(model->dayOffset.get(), -366);
    model->dayOffset.set(1);
    EXPECT_EQ(model->shownDayKey(), "2024-06-22");

    model->select(SpotPin{SpotPin::droppedId,
                          SpotPin::Dropped{},
                          {38.72231, -9.13934},
                          std::nullopt,
                          "Dropped Pin",
                          std::nullopt,
                          0,
                          std::nullopt});
    loop.runUntilIdle();
    // The scripted place lookup returns an empty name, so the pin's own title stays and its
    // coordinate serves as the subtitle.
    EXPECT_EQ(model->title(), "Dropped Pin");
    EXPECT_EQ(model->subtitle(Text::Locale::named("en_US")), "38.7223° N, 9.1393° W");
}

// A pin merging several spots stands at their middle, wherever the zoom puts it; the inspector
// shows its lead spot, and plans that spot's light where the spot itself lies.
TEST_F(SpotInspectorModelTest, AMergedPinIsPlannedWhereItsSpotLiesAtEveryZoom) {
    const GeoPoint belem{38.69157, -9.21598};
    const std::string key = "18-124361-100474"; // the zoom-18 tile Belém Tower lies in
    // Only the number of spots and the middle vary; the id and key stay those of the lead spot,
    // which is what makes these pins one place.
    const auto merged = [&](int spots, GeoPoint middle) {
        return SpotPin{"spot:" + key,
                       SpotPin::Spot{key, spots},
                       middle,
                       GeoBounds{38.69, -9.22, 41.15, -8.61},
                       "Lisbon",
                       "Lisbon",
                       29,
                       std::nullopt};
    };
    // Works out the expected plan from the model's own day and zone, so only the coordinate can
    // make a difference. The zone must have loaded before this is called.
    const auto plannedAt = [&](GeoPoint at) {
        return SunPlanner::plan(*model->shownDayKey(), *model->timeZone.get(), at.latitude, at.longitude);
    };
    // The zone answers after one second and the detail after two, which leaves a moment when a
    // plan is possible but the spot's own coordinate is not yet known.
    spotAt = belem;
    zoneDelay = 1s;
    detailDelay = 2s;
    // Lisbon's two spots and Porto's, as the world's zooms merge them: 90 km from every one.
    model->select(merged(3, {39.514653, -8.985910}));
    loop.runUntilIdle();
    clock.advance(1s);
    loop.runUntilIdle();
    ASSERT_TRUE(model->timeZone.get());
    ASSERT_FALSE(model->detail.get());
    // Before the detail answers, the tile the spot's key names stands in for it.
    const GeoPoint tile = SpotTile::fromKey(key)->center();
    EXPECT_EQ(model->placeCoordinate(), tile);
    // A zoom-18 tile is 360 / 2^18, about 0.0014 degrees, wide, so its center is within 0.0007
    // degrees of any longitude in it.
    EXPECT_NEAR(tile.latitude, belem.latitude, 0.001);
    EXPECT_NEAR(tile.longitude, belem.longitude, 0.001);
    ASSERT_TRUE(model->sunDay());
    EXPECT_EQ(model->sunDay(), plannedAt(tile));
    clock.advance(1s);
    loop.runUntilIdle();
    ASSERT_TRUE(model->detail.get());
    EXPECT_EQ(model->placeCoordinate(), belem);
    const auto day = model->sunDay();
    ASSERT_TRUE(day);
    EXPECT_EQ(day, plannedAt(belem));
    // Shows that the coordinate matters here: planned at the pin's middle, sunrise would come at
    // another time.
    EXPECT_NE(day->sunrise, plannedAt({39.514653, -8.985910})->sunrise);

    // Closer in, the same lead spot merges Lisbon's two only and stands elsewhere: the same place,
    // nothing is asked again and the plan stays.
    const int generation = model->generation();
    model->select(merged(2, {38.701685, -9.17313}));
    loop.runUntilIdle();
    EXPECT_EQ(model->generation(), generation);
    EXPECT_EQ(spotCalls, 1);
    EXPECT_EQ(zoneCalls, 1);
    EXPECT_EQ(model->pin.get()->coordinate, (GeoPoint{38.701685, -9.17313}));
    EXPECT_EQ(model->sunDay(), day);
    // Closer still, the spot alone, where it lies.
    model->select(merged(1, belem));
    loop.runUntilIdle();
    EXPECT_EQ(spotCalls, 1);
    EXPECT_EQ(model->sunDay(), day);

    // Any other pin is its place only at its own coordinate: a dropped pin moved is a new place.
    const auto dropped = [](GeoPoint at) {
        return SpotPin{SpotPin::droppedId, SpotPin::Dropped{}, at, std::nullopt,
                       "Dropped Pin",      std::nullopt,       0,  std::nullopt};
    };
    // Equal coordinates alone are not enough either: two spots with different ids at one point are
    // still two places.
    EXPECT_TRUE(SpotInspectorModel::samePlace(dropped(belem), dropped(belem)));
    EXPECT_FALSE(SpotInspectorModel::samePlace(dropped(belem), dropped({38.7, -9.2})));
    EXPECT_FALSE(SpotInspectorModel::samePlace(merged(2, belem), spot("other", 1, belem)));
    model->select(dropped({38.7, -9.2}));
    EXPECT_EQ(model->placeCoordinate(), (GeoPoint{38.7, -9.2}));
}

} // namespace
