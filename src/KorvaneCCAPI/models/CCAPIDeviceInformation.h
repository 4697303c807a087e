/*
 * Declares a record of two required and four optional texts, with its conversion to and from JSON.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// What the camera says about itself.
struct CCAPIDeviceInformation {
    std::string manufacturer;
    std::string productName;
    std::optional<std::string> guid;
    std::optional<std::string> serialNumber;
    std::optional<std::string> macAddress;
    std::optional<std::string> firmwareVersion;

    static CCAPIDeviceInformation decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    // An absent optional text never equals a present one, whatever the present one holds.
    bool operator==(const CCAPIDeviceInformation&) const = default;
};

} // namespace korvane
