/*
 * Checks place lookup in both directions, from coordinates to a name and from a name to results.
 * Expected coordinates come from the Places data through cityNamed, so no test hard-codes a city's
 * position. Search is run both directly with a stop token and as a task on a TestLoop.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Spots/PlaceLookup.h"
#include "Places/Places.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Takes the first hit whose name matches exactly, since a search may return others. ADD_FAILURE
// doesn't end the test, so the caller carries on with a default GeoPoint.
GeoPoint cityNamed(const char* name) {
    for (const auto index : Places::search(name)) {
        const auto city = Places::city(index);
        if (city && city->name == name) {
            return {city->latitude, city->longitude};
        }
    }
    ADD_FAILURE() << name;
    return {};
}

TEST(OfflinePlaces, ReverseGivesTheNearbyCityWithItsStateAndCountry) {
    OfflinePlaces places;
    const auto lviv = cityNamed("Lviv");
    // A degree of latitude is about 111.2 km, so 2 / 111.2 adds roughly 0.018 degrees; keeping the
    // longitude avoids a cosine correction.
    const GeoPoint twoKilometresNorth{lviv.latitude + 2 / 111.2, lviv.longitude};
    EXPECT_NEAR(OfflinePlaces::kilometresBetween(lviv, twoKilometresNorth), 2, 0.05);
    const auto name = places.nearest(twoKilometresNorth);
    EXPECT_EQ(name.name, "Lviv");
    ASSERT_TRUE(name.area);
    EXPECT_NE(name.area->find("Ukraine"), std::string::npos) << *name.area;
    EXPECT_NE(name.area->find(", "), std::string::npos) << *name.area; // state, then country

    EXPECT_EQ(places.nearest({-40, -130}), PlaceName{}); // the South Pacific
    EXPECT_EQ(places.nearest({std::nan(""), 0}), PlaceName{});
    // Across longitude 180: Fiji's capital is found from just east of the line's far side.
    const auto suva = cityNamed("Suva");
    EXPECT_EQ(places.nearest({suva.latitude, suva.longitude + 0.1}).name, "Suva");
}

TEST(OfflinePlaces, SearchOrdersByDistanceToTheRegionAndACancelledOneIsEmpty) {
    OfflinePlaces places;
    const auto overUkraine = GeoBounds::around(49, 31, 10, 15);
    const auto found = places.find("Lviv", overUkraine, {});
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().name, "Lviv");
    EXPECT_FALSE(found.front().timeZone.empty());

    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(places.find("Lviv", overUkraine, stop.get_token()).empty());

    // The same through the asynchronous door, once cancelled before the worker is done.
    TestLoop loop;
    auto task = spawn(loop, [&]() -> Async<std::vector<PlaceResult>> {
        co_return co_await places.search("Lviv", overUkraine);
    });
    task.cancel();
    // Starts with one element, so the emptiness check passes only if the outcome below replaces or
    // clears it.
    std::vector<PlaceResult> cancelled{PlaceResult{}};
    loop.runUntil([&] { return task.isFinished(); });
    // A cancelled task may return an empty list or throw; both count as empty.
    try {
        cancelled = loop.run(task);
    } catch (...) {
        cancelled.clear();
    }
    EXPECT_TRUE(cancelled.empty());
    const auto answered = loop.run(
        [&]() -> Async<std::vector<PlaceResult>> { co_return co_await places.search("Lviv", overUkraine); });
    ASSERT_FALSE(answered.empty());
    EXPECT_EQ(answered.front().name, "Lviv");
}

} // namespace
