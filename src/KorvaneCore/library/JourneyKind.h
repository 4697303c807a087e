#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The two names the service uses for journey records; "album" is the older name of the same thing.
struct JourneyKind {
    static constexpr std::string_view journey = "journey";
    static constexpr std::string_view album = "album";

    // True for either name; the comparison is exact.
    static bool isJourney(std::optional<std::string_view> kind) {
        return kind && (*kind == journey || *kind == album);
    }
    // The current name for the older one; any other text unchanged.
    static std::string canonical(std::string_view kind) {
        return std::string(kind == album ? journey : kind);
    }
};

} // namespace korvane
