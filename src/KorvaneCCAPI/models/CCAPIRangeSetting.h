#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"

#include <cstdint>
#include <optional>

namespace korvane {

// A numeric setting with its range (a colour temperature, a recording level, a compression).
struct CCAPIRangeSetting {
    std::optional<std::int64_t> value;
    std::optional<CCAPIRangeAbility> ability;

    static CCAPIRangeSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRangeSetting&) const = default;
};

} // namespace korvane
