#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What a place must answer to be matched: its identity on the service, its city and its country
// as stored. The places of the service's place list answer these as they are generated.
template <class T>
concept ChatPlaceCandidate = requires(const T& place) {
    { place.id() } -> std::convertible_to<std::int64_t>;
    { place.city() } -> std::convertible_to<std::string>;
    { place.country() } -> std::convertible_to<std::string>;
};

// Finds, among the user's own places, the one a place named in an assistant reply stands for: by
// id when the list knows the id, else by city and country compared loosely (white space at the
// ends, letter case and character width do not count; diacritics do).
namespace ChatPlaceMatcher {

// The text as city and country are compared: trimmed, then folded in case and width.
std::string normalized(std::string_view text);
// Whether two normalised texts are the same under Unicode canonical equivalence.
bool matches(std::string_view normalisedA, std::string_view normalisedB);

// The first candidate with the id; else the first whose city and country both match; none when
// the given city and country are both empty after trimming, or nothing matches.
template <ChatPlaceCandidate Place>
std::optional<Place> match(const std::vector<Place>& candidates, std::int64_t id, std::string_view city,
                           std::string_view country) {
    for (const Place& candidate : candidates) {
        if (candidate.id() == id) {
            return candidate;
        }
    }
    const std::string wantedCity = normalized(city);
    const std::string wantedCountry = normalized(country);
    if (wantedCity.empty() && wantedCountry.empty()) {
        return std::nullopt;
    }
    for (const Place& candidate : candidates) {
        if (matches(normalized(candidate.city()), wantedCity) &&
            matches(normalized(candidate.country()), wantedCountry)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace ChatPlaceMatcher

} // namespace korvane
