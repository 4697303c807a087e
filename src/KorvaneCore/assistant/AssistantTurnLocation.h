#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>

namespace korvane {

// Where the user was when a turn started, sent only while location sharing is on.
struct AssistantTurnLocation {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> accuracyMeters;

    // From a position fix: none for coordinates that cannot be, else rounded to four decimal
    // places, with the accuracy a whole number of metres up to 1,000,000 and absent when the fix
    // has none that means anything.
    static std::optional<AssistantTurnLocation> fromFix(double latitude, double longitude,
                                                        std::optional<double> accuracyMeters);

    bool operator==(const AssistantTurnLocation&) const = default;
};

// Written only: "accuracyMeters" is left out, never null, when unknown.
template <> struct JSONCoder<AssistantTurnLocation> {
    static JSONValue encode(const AssistantTurnLocation& location);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantTurnLocation> {
    std::size_t operator()(const korvane::AssistantTurnLocation& v) const {
        return korvane::hashValues(v.latitude, v.longitude, v.accuracyMeters);
    }
};
