/*
 * Pairs two CCAPIRangeAbility values, one for each shift axis, in a type that converts from and to
 * JSON and compares member by member.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"

#include <optional>

namespace korvane {

// The ranges of both white-balance shift axes.
struct CCAPIWhiteBalanceShiftAbility {
    std::optional<CCAPIRangeAbility> ba;
    std::optional<CCAPIRangeAbility> mg;

    static CCAPIWhiteBalanceShiftAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWhiteBalanceShiftAbility&) const = default;
};

} // namespace korvane
