#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>

namespace korvane {

// A number's allowed values; each bound may come alone.
struct CCAPIRangeAbility {
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    std::optional<std::int64_t> step;

    static CCAPIRangeAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRangeAbility&) const = default;
};

} // namespace korvane
