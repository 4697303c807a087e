/*
 * Joins a CCAPIWhiteBalanceShift with the CCAPIWhiteBalanceShiftAbility that bounds it; each part
 * is optional by itself, so one can be present without the other, and equality compares both.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftAbility.h"

#include <optional>

namespace korvane {

// The white-balance shift with its ranges.
struct CCAPIWhiteBalanceShiftSetting {
    std::optional<CCAPIWhiteBalanceShift> value;
    std::optional<CCAPIWhiteBalanceShiftAbility> ability;

    static CCAPIWhiteBalanceShiftSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWhiteBalanceShiftSetting&) const = default;
};

} // namespace korvane
