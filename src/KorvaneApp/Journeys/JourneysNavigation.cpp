/*
 * Reads the identifier text of a journey route strictly and opens that journey; routes of other
 * kinds are turned down untouched.
 */
#include "KorvaneApp/Journeys/JourneysNavigation.h"

#include <algorithm>
#include <charconv>

namespace korvane {

std::optional<std::int64_t> readJourneyRouteID(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    // from_chars would stop quietly at the first other character, so "12a" and "+-5" are refused
    // here.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id);
    // With digits assured, this catches numbers beyond 64 bits, such as 9223372036854775808.
    if (error != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return id;
}

bool JourneysNavigation::open(const ScreenRoute& route) {
    if (route.kind != ScreenRoute::Kind::journey) {
        return false;
    }
    if (const auto id = readJourneyRouteID(route.id)) {
        // Unreadable text leaves the open journey as it was.
        setOpenJourneyId(*id);
    }
    return true;
}

} // namespace korvane
