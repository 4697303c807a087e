/*
 * Supplies the spots tests with a pin builder and a fixture whose models load from plain fields
 * instead of a service. A test fills the fields, calls loadPins or acts on a model, then settles,
 * which runs the loop and moves the test clock past the debounce. The loaders read the fields when
 * they run, so a field has to be set before the load it is meant for.
 */
#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"

#include <chrono>
#include <memory>
#include <vector>

namespace korvane::testing {

// The id goes in twice: "a" gives the pin id "spot:a" and the spot id "a" inside it.
inline SpotPin spotPin(std::string id, GeoPoint at, std::string title = "Spot", int spotCount = 1,
                       std::optional<SpotCover> cover = std::nullopt) {
    return SpotPin{
        "spot:" + id,    SpotPin::Spot{id, spotCount}, at, std::nullopt, std::move(title), std::nullopt, 3,
        std::move(cover)};
}

// The spots models over stand-in loaders that answer at once from fields the test sets; every
// load ends inside the test's own loop.
struct SpotsModelsFixture : GuiThreadFixture {
    std::vector<SpotPin> answer;
    // What the service answers at its deepest zoom, when it differs.
    std::optional<std::vector<SpotPin>> deepestAnswer;
    // No loader resets this, so spot loads keep failing until the test sets it back to false.
    bool failNext = false;
    int spotLoads = 0;

    std::shared_ptr<SpotsMapModel> model = std::make_shared<SpotsMapModel>(
        SpotsMapLoaders{[this](GeoBounds, int zoom) -> Async<std::vector<SpotPin>> {
                            // Counted before the throw, so failed loads are included.
                            ++spotLoads;
                            if (failNext) {
                                throw std::runtime_error("The map broke");
                            }
                            // An empty list in deepestAnswer still counts as set and answers with
                            // no pins.
                            if (zoom == 20 && deepestAnswer) {
                                co_return *deepestAnswer;
                            }
                            co_return answer;
                        },
                        [this](GeoBounds, int) -> Async<std::vector<SpotPin>> { co_return answer; },
                        [](std::string) -> Async<std::optional<SpotCover>> { co_return std::nullopt; },
                        []() -> Async<std::optional<GeoBounds>> { co_return std::nullopt; }},
        clock, std::chrono::milliseconds(250), describeError);

    std::shared_ptr<SpotInspectorModel> inspector = std::make_shared<SpotInspectorModel>(
        SpotInspectorLoaders{[](std::string, std::optional<std::string>) -> Async<SpotDetail> {
                                 SpotDetail detail;
                                 detail.title = "Tower at dusk";
                                 co_return detail;
                             },
                             [](std::string) -> Async<SpotDetail> { co_return SpotDetail{}; },
                             [](GeoPoint) -> Async<PlaceName> { co_return PlaceName{}; },
                             [](SpotPin, std::string) -> Async<std::optional<Text::TimeZone>> {
                                 co_return Text::TimeZone::utc();
                             }},
        [] {
            // Noon UTC on a fixed day, so the sun results do not change with the date of the run.
            return SunInstant(std::chrono::sys_days(std::chrono::year(2026) / 6 / 21) +
                              std::chrono::hours(12));
        },
        describeError);

    // Loads `pins` for the region the map reports next, through the model's debounce.
    void loadPins(std::vector<SpotPin> pins) {
        answer = std::move(pins);
        model->scheduleReload(std::chrono::milliseconds(0));
        settle();
    }
    // The first run lets waiting work reach its sleeps, the one-second step outlasts the 250 ms
    // debounce, and the second run finishes what woke up. Without the first run, a sleep begun
    // later would count from the advanced time. A sleep begun in the second run needs another
    // settle.
    void settle() {
        loop.runUntilIdle();
        clock.advance(std::chrono::seconds(1));
        loop.runUntilIdle();
    }
    // The loaders capture this, so pending loads are given a chance to end while the fixture's
    // fields still exist.
    void TearDown() override { settle(); }
};

} // namespace korvane::testing
