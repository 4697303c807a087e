#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <cstdint>

namespace korvane {

// How uploads run: how many at once, whether they start on their own, and whether the offer
// to make them start on their own has been shown.
struct DesktopUploadPreferences {
    static constexpr std::int64_t minimumConcurrency = 1;
    static constexpr std::int64_t maximumConcurrency = 16;
    static constexpr std::int64_t defaultConcurrency = 8;

    std::int64_t concurrency = defaultConcurrency;
    bool autoStart = false;
    bool autoStartOffered = false;

    static DesktopUploadPreferences defaults() { return {}; }

    // Each field that the value holds in an acceptable form, else the fallback's.
    static DesktopUploadPreferences decode(const OrderedJSON& value,
                                           const DesktopUploadPreferences& fallback);
    static OrderedJSON::Object encode(const DesktopUploadPreferences& preferences);

    bool operator==(const DesktopUploadPreferences&) const = default;
};

} // namespace korvane
