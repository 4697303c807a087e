/*
 * Narrows 64-bit identifiers to the 32-bit integers the service takes, throwing an error that
 * carries the refused value in its text and in id() when the number does not fit.
 */
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"

#include <limits>
#include <string>

namespace korvane {

JourneyIdentifierOutOfRange::JourneyIdentifierOutOfRange(std::int64_t id)
    : Error("The journey " + std::to_string(id) +
            " cannot be asked of the service: its identifier is outside "
            "the 32-bit range the service takes.")
    , id_(id) {}

std::int32_t journeyIdentifier32(std::int64_t id) {
    // Both bounds are inclusive: 2147483647 and -2147483648 pass, 2147483648 throws. The limits
    // widen to 64 bits for the comparison, so the cast below never changes the value.
    if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) {
        throw JourneyIdentifierOutOfRange(id);
    }
    return static_cast<std::int32_t>(id);
}

MediaIdentifierOutOfRange::MediaIdentifierOutOfRange(std::int64_t id)
    : Error("The item " + std::to_string(id) +
            " cannot be asked of the service: its identifier is outside "
            "the 32-bit range the service takes.")
    , id_(id) {}

std::int32_t mediaIdentifier32(std::int64_t id) {
    if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) {
        throw MediaIdentifierOutOfRange(id);
    }
    return static_cast<std::int32_t>(id);
}

} // namespace korvane
