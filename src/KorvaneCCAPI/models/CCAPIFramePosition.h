#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>

namespace korvane {

// A point on the live-view picture (AF frame position, click white balance).
struct CCAPIFramePosition {
    std::int64_t positionx = 0;
    std::int64_t positiony = 0;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFramePosition&) const = default;
};

} // namespace korvane
