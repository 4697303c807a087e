#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>

namespace korvane {

// An integer range whose three members are all required.
struct CCAPIIntRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 0;

    static CCAPIIntRange decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIIntRange&) const = default;
};

} // namespace korvane
