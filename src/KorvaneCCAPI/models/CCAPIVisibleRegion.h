#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>

namespace korvane {

// The region of the viewfinder the positions refer to.
struct CCAPIVisibleRegion {
    std::optional<std::int64_t> x;
    std::optional<std::int64_t> y;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    static CCAPIVisibleRegion decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIVisibleRegion&) const = default;
};

} // namespace korvane
