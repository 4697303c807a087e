/*
 * Converts between the failure enum and its words in both directions; the switch in rawValue is
 * the single table, and the reverse lookup searches it.
 */
#include "KorvaneCore/assistant/ImageToolFailure.h"

namespace korvane {

std::string_view rawValue(ImageToolFailure failure) noexcept {
    switch (failure) {
    case ImageToolFailure::insufficientCredits:
        return "insufficient_credits";
    case ImageToolFailure::unavailable:
        return "unavailable";
    case ImageToolFailure::failed:
        return "failed";
    }
    return "failed";
}

std::optional<ImageToolFailure> imageToolFailure(std::string_view text) noexcept {
    // A new enumerator has to join this list too, or its word would read as none.
    for (auto failure :
         {ImageToolFailure::insufficientCredits, ImageToolFailure::unavailable, ImageToolFailure::failed}) {
        if (rawValue(failure) == text) {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace korvane
