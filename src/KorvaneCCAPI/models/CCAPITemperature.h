#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The camera's temperature state in its own words.
struct CCAPITemperature {
    std::string status;

    static CCAPITemperature decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPITemperature&) const = default;
};

} // namespace korvane
