#pragma once

#include "KorvaneCore/assistant/AssistantMapPhotoGroup.h"
#include "KorvaneCore/assistant/AssistantMapPin.h"
#include "KorvaneCore/assistant/PhotoEntity.h"
#include "KorvaneCore/assistant/PlaceEntity.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The map the assistant's map tool answers with. It is only ever read out of the tool's output,
// never written.
struct AssistantMapView {
    std::vector<PhotoEntity> photos; // each with a valid position, in the order sent
    std::vector<PlaceEntity> places; // each with a valid position, in the order sent
    std::vector<AssistantMapPin> pins;
    bool nearViewer = false; // the map is about the signed-in user's surroundings

    // The map under the output's "map" member; none when it holds nothing to show and is not about
    // the viewer's surroundings. Never throws.
    static std::optional<AssistantMapView> fromToolOutput(const JSONValue& output);

    // Present, finite, within the latitude and longitude ranges, and not exactly 0,0 (which the
    // service sends for no position).
    static bool isValidCoordinate(std::optional<double> latitude, std::optional<double> longitude);
    // "%.4f,%.4f" of the position, without the process's locale.
    static std::string groupKey(double latitude, double longitude);

    // The photos by spot, in the order the spots first appear.
    std::vector<AssistantMapPhotoGroup> photoGroups() const;
    // Every position held: the photos', then the places', then the pins'.
    std::vector<std::pair<double, double>> coordinates() const;

    bool operator==(const AssistantMapView&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantMapView> {
    std::size_t operator()(const korvane::AssistantMapView& v) const {
        return korvane::hashValues(v.photos, v.places, v.pins, v.nearViewer);
    }
};
