#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A stored connection setting: the communication and function settings it combines. An empty
// list is present and written as [].
struct CCAPIConnectionSetting {
    std::optional<std::vector<std::string>> commsetting;
    std::optional<std::vector<std::string>> functionsetting;

    static CCAPIConnectionSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIConnectionSetting&) const = default;
};

} // namespace korvane
