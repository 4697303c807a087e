#pragma once

#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"
#include "KorvaneApp/Widgets/MapCamera.h"
#include "KorvaneApp/Widgets/MapOverlays.h"
#include "KorvaneCore/sun/SunPlanner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::Text {
class Locale;
}

namespace korvane {

class SpotInspectorModel;

// What the map's floating capsule says.
struct SpotsMapStatus {
    enum class Kind { failed, message, loading };
    Kind kind = Kind::loading;
    std::string text;
    bool operator==(const SpotsMapStatus&) const = default;
};

// The first of: the failure, loading, an empty area, a filter nothing in view matches; none hides
// the capsule.
std::optional<SpotsMapStatus> spotsMapStatus(const SpotsMapModel& model);

// Where a map that has shown no region yet opens: the whole world, every spot in view, until the
// area of the user's own photos or a route moves it.
MapRegion spotsOpeningRegion();

// Where a focus request moves the map (before the map fits it to its shape).
MapRegion focusRegion(const SpotsFocus& focus);

// Whether moving the map to the region brings it closer by half a zoom level or more: what a click
// on a group of spots does while it can; once it cannot, the group is listed instead.
bool zoomsIn(const MapCamera& now, const MapRegion& target);

// One line of the list of a group of spots the map cannot part: the pin's title and how much it
// holds ("3 spots" for a pin that still merges several, its photos for one spot or cell).
struct SpotsMemberItem {
    std::string title;
    std::string subtitle;
    bool operator==(const SpotsMemberItem&) const = default;
};
std::vector<SpotsMemberItem> spotsMemberItems(const std::vector<SpotPin>& pins, const Text::Locale& locale);

// The inspector's day, only while the inspector shows the selected place.
std::optional<SunDay> selectedSunDay(const std::optional<SpotPin>& selection,
                                     const SpotInspectorModel& inspector);

// The evening golden hour's wedge and the sunrise and sunset bearings around a place, scaled to the
// visible latitude span: "golden", "sunrise", "sunset", each only when the day has it.
std::vector<std::shared_ptr<MapOverlay>> sunOverlays(GeoPoint at, const SunDay& day, double latitudeDelta);
MapOverlayStyle sunOverlayStyle(const MapOverlay& overlay);

} // namespace korvane
