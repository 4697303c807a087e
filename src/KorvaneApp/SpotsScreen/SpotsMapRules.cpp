/*
 * Holds the decisions of the spots map as free functions, apart from any widget: which status to
 * show, where the camera goes, how cluster members are described and what the sun looks like on
 * the map. Each works from its arguments without keeping state. The sun functions form a chain:
 * selectedSunDay yields a day if the inspector matches the selection, sunOverlays turns a day into
 * shapes, and sunOverlayStyle recognises those shapes by kind and title.
 */
#include "KorvaneApp/SpotsScreen/SpotsMapRules.h"

#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"
#include "UI/SystemColor.h"

#include <algorithm>

namespace korvane {

namespace {

// Spaces and tabs only: a filter of newlines still counts as typed.
std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text made up of blanks has no first character to keep. Without this return, substr would be
    // called with npos and throw.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    // The result is a view into the caller's text, so it must not outlive it. For two blanks
    // followed by "sea", first is 2 and last is 4, which gives a length of 3.
    return text.substr(first, last - first + 1);
}

} // namespace

// The first match wins: failure, then loading, then an empty map, then a filter without matches.
// An old empty result is thus not reported while new pins are loading.
std::optional<SpotsMapStatus> spotsMapStatus(const SpotsMapModel& model) {
    if (const auto& failure = model.failure.get()) {
        return SpotsMapStatus{SpotsMapStatus::Kind::failed, *failure};
    }
    if (model.isLoading.get()) {
        return SpotsMapStatus{SpotsMapStatus::Kind::loading, "Loading…"};
    }
    // Until there is a viewport, an empty list says nothing about the map, so no message is given.
    if (model.viewport.get() && model.pins.get().empty()) {
        return SpotsMapStatus{SpotsMapStatus::Kind::message, model.source.get() == SpotsMapSource::shots
                                                                 ? "No photos taken in this part of the map"
                                                                 : "No spots in this part of the map"};
    }
    const std::string& filter = model.filter.get();
    if (!trimmedBlanks(filter).empty()) {
        const auto shown = model.shownPins();
        // Dropped pins don't count as matches; otherwise one left on the map would suppress the
        // message.
        const bool any = std::any_of(shown.begin(), shown.end(), [](const SpotPin& pin) {
            return !std::holds_alternative<SpotPin::Dropped>(pin.kind);
        });
        if (!any) {
            return SpotsMapStatus{SpotsMapStatus::Kind::message, "No spots in view match “" + filter + "”"};
        }
    }
    return std::nullopt;
}

MapRegion spotsOpeningRegion() {
    // The whole width of the world, a little north of the equator where most of the land is; the
    // height follows from the map's shape (a span of it would zoom a wide map out past the world).
    return MapRegion{{20, 10}, 0, 360};
}

// Compares zooms for the same viewport and asks for at least half a level of gain. From zoom 10, a
// target fitting at 10.5 counts and one at 10.4 doesn't.
bool zoomsIn(const MapCamera& now, const MapRegion& target) {
    return MapCamera::fitting(target, now.viewport).zoom >= now.zoom + 0.5;
}

std::vector<SpotsMemberItem> spotsMemberItems(const std::vector<SpotPin>& pins, const Text::Locale& locale) {
    std::vector<SpotsMemberItem> items;
    for (const SpotPin& pin : pins) {
        // Null for other kinds of pin. Those, and a spot with a count of one, are described by
        // their photos; a spot with a count of 3 reads "3 spots".
        const auto* spot = std::get_if<SpotPin::Spot>(&pin.kind);
        items.push_back({pin.title, spot && spot->spotCount > 1
                                        ? locale.groupedInteger(spot->spotCount) + " spots"
                                        : DisplayFormat::formatPhotoCount(pin.photoCount, locale)});
    }
    return items;
}

// A point brings its own span, used for both directions. Bounds get 30 percent of room, so a
// latitude span of 10 becomes 13.
MapRegion focusRegion(const SpotsFocus& focus) {
    if (const auto* point = std::get_if<SpotsFocus::Point>(&focus.target)) {
        return MapRegion{point->point, point->span, point->span};
    }
    const auto& bounds = std::get<GeoBounds>(focus.target);
    // The limits keep tiny or single-point bounds from giving a zero span and large ones from
    // passing the world: a latitude span of 0 becomes 0.005, and 150 gives 195, cut to 170.
    return MapRegion{bounds.center(), std::min(std::max(bounds.latitudeSpan() * 1.3, 0.005), 170.0),
                     std::min(std::max(bounds.longitudeSpan() * 1.3, 0.005), 360.0)};
}

// The inspector may hold a different pin from the map's selection. Comparing ids keeps one place's
// sun from being drawn at another.
std::optional<SunDay> selectedSunDay(const std::optional<SpotPin>& selection,
                                     const SpotInspectorModel& inspector) {
    const auto& shown = inspector.pin.get();
    if (!selection || !shown || selection->id != shown->id) {
        return std::nullopt;
    }
    return inspector.sunDay();
}

std::vector<std::shared_ptr<MapOverlay>> sunOverlays(GeoPoint at, const SunDay& day, double latitudeDelta) {
    // The shapes scale with the visible height up to a limit: a delta of 1 gives a reach of 0.22,
    // while 20 would give 4.4 and is cut to 2.
    const double reach = std::min(latitudeDelta * 0.22, 2.0);
    std::vector<std::shared_ptr<MapOverlay>> overlays;
    // Each shape needs its own values, so a day lacking sunrise or sunset yields fewer overlays,
    // possibly none.
    if (day.eveningGoldenHourStart && day.sunsetAzimuth) {
        const double from = day.position(*day.eveningGoldenHourStart).azimuth;
        const double to = *day.sunsetAzimuth;
        // The wedge is the place itself plus 13 points along the rim, from the start of the golden
        // hour to sunset. From azimuth 280 to 292 the points lie one degree apart.
        std::vector<GeoPoint> wedge{at};
        for (int i = 0; i <= 12; ++i) {
            wedge.push_back(at.offset(from + (to - from) * i / 12.0, reach));
        }
        overlays.push_back(
            std::make_shared<MapOverlay>(MapOverlay::Kind::polygon, std::move(wedge), "golden"));
    }
    if (day.sunriseAzimuth) {
        overlays.push_back(std::make_shared<MapOverlay>(
            MapOverlay::Kind::polyline, std::vector<GeoPoint>{at, at.offset(*day.sunriseAzimuth, reach)},
            "sunrise"));
    }
    if (day.sunsetAzimuth) {
        overlays.push_back(std::make_shared<MapOverlay>(
            MapOverlay::Kind::polyline, std::vector<GeoPoint>{at, at.offset(*day.sunsetAzimuth, reach)},
            "sunset"));
    }
    return overlays;
}

// Relies on what sunOverlays builds: the polygon is the golden wedge, and lines are told apart by
// title. Renaming "sunset" there would give its line the sunrise colour.
MapOverlayStyle sunOverlayStyle(const MapOverlay& overlay) {
    MapOverlayStyle style;
    if (overlay.kind() == MapOverlay::Kind::polygon) {
        style.fill = Brand::accent().withAlpha(0.16);
        style.lineWidth = 0;
        return style;
    }
    style.stroke = overlay.title() == "sunset" ? Brand::accent() : SystemColor::secondaryLabel();
    style.lineWidth = 2;
    style.dashPattern = {5, 5};
    style.cap = Qt::RoundCap;
    return style;
}

} // namespace korvane
