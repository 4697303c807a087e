#pragma once

#include <chrono>

namespace korvane {

// When a query's answer goes stale and how a failed load is retried; fixed at creation.
struct QueryPolicy {
    std::chrono::nanoseconds staleAfter{0};
    // How many times a failed load is tried again; a negative value counts as 0.
    int retries = 1;
    // The wait before the first retry; it doubles for each further retry, capped at 30 seconds.
    std::chrono::nanoseconds retryDelay = std::chrono::seconds(1);

    static QueryPolicy defaultPolicy() { return {}; }
    bool operator==(const QueryPolicy&) const = default;
};

// The wait before retry number `attempt` (counting from 0): retryDelay × 2^attempt, at most 30
// seconds; for attempts of 64 or more the factor is 0.
std::chrono::nanoseconds queryRetryDelay(std::chrono::nanoseconds retryDelay, int attempt);

} // namespace korvane
