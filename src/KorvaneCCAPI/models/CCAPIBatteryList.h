#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>
#include <vector>

namespace korvane {

// One battery by position ("camera" marks the camera's own).
struct CCAPIBatteryListItem {
    std::string position;
    std::string name;
    std::string kind;
    std::string level;
    std::string quality;

    static CCAPIBatteryListItem decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIBatteryListItem&) const = default;
};

// The batteries in the camera's order; one item that does not decode fails the whole list.
struct CCAPIBatteryList {
    std::vector<CCAPIBatteryListItem> batteryList;

    static CCAPIBatteryList decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIBatteryList&) const = default;
};

} // namespace korvane
