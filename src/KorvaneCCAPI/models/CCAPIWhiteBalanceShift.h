#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>

namespace korvane {

// The white-balance shift on the blue–amber ("ba") and magenta–green ("mg") axes.
struct CCAPIWhiteBalanceShift {
    std::optional<std::int64_t> ba;
    std::optional<std::int64_t> mg;

    static CCAPIWhiteBalanceShift decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWhiteBalanceShift&) const = default;
};

} // namespace korvane
