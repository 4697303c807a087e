/*
 * Combines two shared base structs with three optional texts of its own and declares the
 * conversion to and from JSON.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPINetworkSettingMembers.h"

#include <optional>
#include <string>

namespace korvane {

// A stored communication setting.
struct CCAPICommSetting : CCAPIWirelessLink, CCAPINetworkAddressing {
    std::optional<std::string> lantype;
    std::optional<std::string> encryption;
    std::optional<std::string> keyindex;

    static CCAPICommSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    // Compares both base parts as well as the members declared here.
    bool operator==(const CCAPICommSetting&) const = default;
};

} // namespace korvane
