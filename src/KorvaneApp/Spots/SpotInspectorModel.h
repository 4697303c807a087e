#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneCore/sun/SunPlanner.h"
#include "Observation/Observable.h"
#include "Text/TimeZone.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The name of a place and the line under it (state and country).
struct PlaceName {
    std::optional<std::string> name;
    std::optional<std::string> area;
    bool operator==(const PlaceName&) const = default;
};

// The inspector's doors to the service and the geocoder; called on the GUI thread.
struct SpotInspectorLoaders {
    std::function<Async<SpotDetail>(std::string spotId, std::optional<std::string> place)> spot;
    std::function<Async<SpotDetail>(std::string cell)> shots;
    std::function<Async<PlaceName>(GeoPoint)> place; // never throws
    std::function<Async<std::optional<Text::TimeZone>>(SpotPin, std::string dayKey)> timeZone;
};

// The inspector pane's state: the place shown, its loaded detail, its time zone (the service's,
// or an estimate from the longitude) and the day whose sun is planned.
class SpotInspectorModel {
public:
    using ErrorDescriber = std::function<std::string(const std::exception_ptr&, std::string_view)>;

    SpotInspectorModel(SpotInspectorLoaders loaders, std::function<SunInstant()> now,
                       ErrorDescriber describe);

    Observable<std::optional<SpotPin>> pin;
    Observable<std::optional<SpotDetail>> detail;
    Observable<bool> isLoadingDetail{false};
    Observable<std::optional<std::string>> detailFailure;
    Observable<int> dayOffset{0};
    Observable<std::optional<Text::TimeZone>> timeZone;
    Observable<bool> zoneIsEstimate{false};

    // Zones the service answered, kept for the model's life; estimates never go in.
    const std::map<std::string, Text::TimeZone>& zones() const { return zones_; }
    int generation() const { return generation_; }

    void select(const std::optional<SpotPin>& next);
    void retry();
    void shiftDay(int delta);

    std::string title() const;
    std::string subtitle(const Text::Locale& locale) const;
    std::optional<SpotCover> cover() const;
    std::vector<SpotPhotoItem> photos() const;
    std::optional<std::string> todayKey() const;
    std::optional<std::string> shownDayKey() const;
    // Where the place shown lies, which its sun plan, its map link and the map's sun lines use:
    // a spot's own position once its detail says, else the tile its id names when the pin merges
    // several spots (it stands at their middle, which moves with the zoom), else the pin's own
    // coordinate. None without a pin.
    std::optional<GeoPoint> placeCoordinate() const;
    std::optional<SunDay> sunDay() const;
    // Whether two pins show the same place: a spot is its spot, wherever the pin merging it
    // stands at a zoom; any other pin is its id at its coordinate.
    static bool samePlace(const SpotPin& a, const SpotPin& b);

    // A dropped pin's key carries its place to three decimals, since every dropped pin has one id.
    static std::string zoneKey(const SpotPin& pin);
    // The fixed offset of the nearest whole hour of longitude / 15, GMT when it cannot be made.
    static Text::TimeZone estimatedZone(double longitude);

private:
    void loadDetail(const SpotPin& shown);
    void resolveZone(const SpotPin& shown);

    SpotInspectorLoaders loaders_;
    std::function<SunInstant()> now_;
    ErrorDescriber describe_;
    std::map<std::string, Text::TimeZone> zones_;
    std::optional<Task<void>> detailTask_;
    std::optional<Task<void>> zoneTask_;
    int generation_ = 0;
    Lifetime lifetime_;
};

} // namespace korvane
