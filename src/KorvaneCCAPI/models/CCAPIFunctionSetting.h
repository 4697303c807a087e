/*
 * Declares a setting record with one optional text, convertible from and to JSON.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// A stored network function setting.
struct CCAPIFunctionSetting {
    // Absent and empty text are different values, also for operator==.
    std::optional<std::string> commfunction;

    static CCAPIFunctionSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFunctionSetting&) const = default;
};

} // namespace korvane
