/*
 * Couples an integer zoom value with its CCAPIRangeAbility, each optional on its own, in a type
 * that is decoded from JSON and compared.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"

#include <cstdint>
#include <optional>

namespace korvane {

// The zoom position with its range.
struct CCAPIZoomControl {
    std::optional<std::int64_t> value;
    std::optional<CCAPIRangeAbility> ability;

    static CCAPIZoomControl decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIZoomControl&) const = default;
};

} // namespace korvane
