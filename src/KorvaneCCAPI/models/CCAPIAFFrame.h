#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>

namespace korvane {

// One AF frame of the scrolling live view; both positions are required.
struct CCAPIAFFrame {
    std::int64_t positionx = 0;
    std::int64_t positiony = 0;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    static CCAPIAFFrame decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFFrame&) const = default;
};

} // namespace korvane
