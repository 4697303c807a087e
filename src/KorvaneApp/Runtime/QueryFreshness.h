#pragma once

#include "Concurrency/Clock.h"

#include <optional>

namespace korvane {

// When a query's answer arrived, and whether it has been marked stale since.
struct QueryFreshness {
    std::optional<Clock::Instant> fetchedAt;
    bool invalidated = false;

    // Stale without an answer, once invalidated, or once `staleAfter` has passed; fresh only
    // while strictly less than `staleAfter` has passed (so with 0 every answer is stale at once).
    bool isStale(Clock::Instant now, Clock::Duration staleAfter) const {
        return !fetchedAt || invalidated || now - *fetchedAt >= staleAfter;
    }
    bool operator==(const QueryFreshness&) const = default;
};

} // namespace korvane
