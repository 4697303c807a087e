#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one place. Read forgivingly: only the id is required, every
// other member that is missing, null or malformed takes its default.
struct PlaceEntity {
    std::int64_t id = 0;
    std::string city;
    std::optional<std::string> state;
    std::string country;
    std::int64_t photoCount = 0;
    std::optional<double> firstVisitedAt;
    std::optional<double> latitude;
    std::optional<double> longitude;
    // The city and the country, whichever is not empty, joined by ", "; the state takes no part.
    std::string label() const;

    bool operator==(const PlaceEntity&) const = default;
};

template <> struct JSONCoder<PlaceEntity> {
    static JSONValue encode(const PlaceEntity& value);
    static PlaceEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::PlaceEntity> {
    std::size_t operator()(const korvane::PlaceEntity& v) const {
        return korvane::hashValues(v.id, v.city, v.state, v.country, v.photoCount, v.firstVisitedAt,
                                   v.latitude, v.longitude);
    }
};
