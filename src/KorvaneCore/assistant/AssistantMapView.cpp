/*
 * Builds the assistant's map from a tool's JSON output and derives groups and coordinates from it.
 * Each photo, place and pin passes the same position check on the way in, and one that fails is
 * dropped without losing the rest. The four-decimal position text made here serves both as the
 * photo groups' key and as the tail of a pin's id.
 */
#include "KorvaneCore/assistant/AssistantMapView.h"

#include <charconv>
#include <cmath>

namespace korvane {

namespace {

void appendFourDecimals(std::string& out, double number) {
    // A sign, the point and four decimals bring the longest finite result to 315 characters,
    // within the 400. The conversion's error code is not looked at, so the buffer must stay large
    // enough.
    char buffer[400]; // fixed notation of the largest double takes 309 digits
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 4).ptr;
    out.append(buffer, end);
}

// The elements of a list member that are objects of the given kind and read as T with a valid
// position; the rest are passed over.
template <class T> std::vector<T> positioned(const JSONValue& map, const char* key, std::string_view kind) {
    std::vector<T> out;
    const JSONValue* list = map[key];
    if (!list || !list->arrayValue()) {
        return out;
    }
    for (const JSONValue& element : *list->arrayValue()) {
        const JSONValue* word = element["kind"];
        if (!word || !word->stringValue() || *word->stringValue() != kind) {
            continue;
        }
        // The try sits inside the loop so that a decoding failure costs only this element.
        try {
            T item = JSONCoder<T>::decode(element);
            if (AssistantMapView::isValidCoordinate(item.latitude, item.longitude)) {
                out.push_back(std::move(item));
            }
        } catch (const JSONValue::DecodingError&) {
        }
    }
    return out;
}

} // namespace

std::string AssistantMapPin::id() const {
    return label + "@" + AssistantMapView::groupKey(latitude, longitude);
}

bool AssistantMapView::isValidCoordinate(std::optional<double> latitude, std::optional<double> longitude) {
    // Finiteness is tested first because NaN makes every comparison below false and would pass the
    // range check.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude)) {
        return false;
    }
    if (*latitude < -90 || *latitude > 90 || *longitude < -180 || *longitude > 180) {
        return false;
    }
    // Only the exact pair is refused: 0,10 on the equator is valid, and so is 0.00001,0, although
    // its key reads "0.0000,0.0000".
    return !(*latitude == 0 && *longitude == 0);
}

std::string AssistantMapView::groupKey(double latitude, double longitude) {
    std::string out;
    appendFourDecimals(out, latitude);
    out += ',';
    appendFourDecimals(out, longitude);
    return out;
}

std::optional<AssistantMapView> AssistantMapView::fromToolOutput(const JSONValue& output) {
    const JSONValue* map = output["map"];
    if (!map || !map->objectValue()) {
        return std::nullopt;
    }
    AssistantMapView view;
    view.photos = positioned<PhotoEntity>(*map, "photos", "photo");
    view.places = positioned<PlaceEntity>(*map, "places", "place");
    if (const JSONValue* pins = (*map)["pins"]; pins && pins->arrayValue()) {
        for (const JSONValue& pin : *pins->arrayValue()) {
            const JSONValue* label = pin["label"];
            const JSONValue* latitude = pin["latitude"];
            const JSONValue* longitude = pin["longitude"];
            if (!label || !label->stringValue() || !latitude || !longitude) {
                continue;
            }
            auto lat = latitude->doubleValue();
            auto lon = longitude->doubleValue();
            // The check takes the optionals as they are and refuses empty ones, which is what
            // makes the dereferences below valid.
            if (isValidCoordinate(lat, lon)) {
                view.pins.push_back({*label->stringValue(), *lat, *lon});
            }
        }
    }
    const JSONValue* near = (*map)["nearViewer"];
    // A missing member, or one that is not a boolean, counts as false.
    view.nearViewer = near && near->boolValue() == true;
    // An empty map survives when nearViewer is set, so callers can receive a view with no
    // positions at all.
    if (!view.nearViewer && view.photos.empty() && view.places.empty() && view.pins.empty()) {
        return std::nullopt;
    }
    return view;
}

std::vector<AssistantMapPhotoGroup> AssistantMapView::photoGroups() const {
    std::vector<AssistantMapPhotoGroup> groups;
    for (const auto& photo : photos) {
        // The lists are public and can be filled without fromToolOutput, so a photo's position may
        // be absent here.
        if (!photo.latitude || !photo.longitude) {
            continue;
        }
        // Photos at latitude 10.00001 and 10.00004 and the same longitude share a key, as both
        // latitudes print as 10.0000. The group keeps the first one's exact position.
        std::string key = groupKey(*photo.latitude, *photo.longitude);
        auto group = groups.begin();
        while (group != groups.end() && group->id != key) {
            ++group;
        }
        if (group == groups.end()) {
            groups.push_back({key, *photo.latitude, *photo.longitude, {}});
            // push_back may reallocate and invalidate the iterator, so it is taken again from the
            // new end.
            group = groups.end() - 1;
        }
        group->photos.push_back(photo);
    }
    return groups;
}

// Equal positions are repeated, not merged: two photos at one spot give two pairs.
std::vector<std::pair<double, double>> AssistantMapView::coordinates() const {
    std::vector<std::pair<double, double>> out;
    for (const auto& photo : photos) {
        if (photo.latitude && photo.longitude) {
            out.emplace_back(*photo.latitude, *photo.longitude);
        }
    }
    for (const auto& place : places) {
        if (place.latitude && place.longitude) {
            out.emplace_back(*place.latitude, *place.longitude);
        }
    }
    for (const auto& pin : pins) {
        out.emplace_back(pin.latitude, pin.longitude);
    }
    return out;
}

} // namespace korvane
