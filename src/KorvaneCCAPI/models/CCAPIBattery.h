#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The battery; the level is the camera's word or a percentage as digits.
struct CCAPIBattery {
    std::string name;
    std::string kind;
    std::string level;
    std::string quality;

    static CCAPIBattery decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIBattery&) const = default;
};

} // namespace korvane
