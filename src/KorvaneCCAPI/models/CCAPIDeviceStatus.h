#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>
#include <vector>

namespace korvane {

// The device status answers; every member is required.

// The storage the camera records to.
struct CCAPICurrentStorage {
    std::string name;
    std::string path;

    static CCAPICurrentStorage decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICurrentStorage&) const = default;
};

// The folder the camera records to.
struct CCAPICurrentDirectory {
    std::string name;
    std::string path;

    static CCAPICurrentDirectory decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICurrentDirectory&) const = default;
};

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

struct CCAPITemperature {
    std::string status;

    static CCAPITemperature decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPITemperature&) const = default;
};

// The state of an attached power-zoom adapter.
struct CCAPIPowerZoomStatus {
    bool status = false;
    std::string sw;
    bool moving = false;
    std::string location;
    bool equip = false;
    bool battery = false;
    bool lock = false;
    bool limit = false;
    std::string temperature;

    static CCAPIPowerZoomStatus decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomStatus&) const = default;
};

} // namespace korvane
