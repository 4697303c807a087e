/*
 * Works out the doubling wait between load retries, testing the 30-second cap by a right shift
 * first so the multiplication cannot overflow.
 */
#include "KorvaneApp/Runtime/QueryPolicy.h"

#include <algorithm>

namespace korvane {

std::chrono::nanoseconds queryRetryDelay(std::chrono::nanoseconds retryDelay, int attempt) {
    constexpr std::chrono::nanoseconds cap = std::chrono::seconds(30);
    if (attempt < 0 || attempt >= 64 || retryDelay <= std::chrono::nanoseconds::zero()) {
        return std::chrono::nanoseconds::zero();
    }
    // Compare before multiplying: retryDelay × 2^attempt overflows long before attempt 64.
    if (attempt >= 62 || retryDelay.count() > (cap.count() >> attempt)) {
        return cap;
    }
    // With a 1 s delay, attempt 4 gives 16 s; attempt 5 has already returned the cap, as 30 s / 32
    // is below 1 s.
    return std::min(cap, retryDelay * (std::int64_t{1} << attempt));
}

} // namespace korvane
