/*
 * Checks and coarsens a position fix before it is written as JSON.
 */
#include "KorvaneCore/assistant/AssistantTurnLocation.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// About eleven metres: as close as the assistant needs, and no closer than the user shares.
double roundedToFourPlaces(double degrees) {
    // Scaled, rounded and scaled back: 48.858373 becomes 488584 and then 48.8584.
    return std::round(degrees * 10000) / 10000;
}

constexpr double accuracyLimit = 1'000'000;

} // namespace

std::optional<AssistantTurnLocation> AssistantTurnLocation::fromFix(double latitude, double longitude,
                                                                    std::optional<double> accuracyMeters) {
    // The finite checks are needed because NaN compares false with any limit and would slip past
    // the range tests. Exactly 90 and 180 are accepted.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 ||
        std::abs(longitude) > 180) {
        return std::nullopt;
    }
    std::optional<double> accuracy;
    // A bad accuracy is dropped without losing the position: -1 gives none, 12.6 gives 13 and
    // 2,500,000 gives 1,000,000.
    if (accuracyMeters && std::isfinite(*accuracyMeters) && *accuracyMeters >= 0) {
        accuracy = std::round(std::min(*accuracyMeters, accuracyLimit));
    }
    return AssistantTurnLocation{roundedToFourPlaces(latitude), roundedToFourPlaces(longitude), accuracy};
}

JSONValue JSONCoder<AssistantTurnLocation>::encode(const AssistantTurnLocation& location) {
    JSONValue::Object object{{"latitude", location.latitude}, {"longitude", location.longitude}};
    if (location.accuracyMeters) {
        object.emplace("accuracyMeters", *location.accuracyMeters);
    }
    return object;
}

} // namespace korvane
