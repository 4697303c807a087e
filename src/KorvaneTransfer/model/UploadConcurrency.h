#pragma once

#include "KorvaneDesktop/DesktopUploadPreferences.h"

#include <algorithm>
#include <array>

namespace korvane {

// The limits of the photos-at-a-time setting: how many photos go up at once, one SFTP channel
// each. Any whole number from `minimum` to `maximum` is in force, not only the offered ones.
struct UploadConcurrency {
    static constexpr std::array<int, 6> options{1, 2, 4, 8, 12, 16};
    // The same bounds and default the settings file is read with.
    static constexpr int minimum = static_cast<int>(DesktopUploadPreferences::minimumConcurrency);
    static constexpr int maximum = static_cast<int>(DesktopUploadPreferences::maximumConcurrency);
    static constexpr int standard = static_cast<int>(DesktopUploadPreferences::defaultConcurrency);

    // Below `minimum` gives `minimum`, above `maximum` gives `maximum`; 3 stays 3.
    static constexpr int clamp(std::int64_t value) noexcept {
        return static_cast<int>(std::clamp<std::int64_t>(value, minimum, maximum));
    }
};

} // namespace korvane
