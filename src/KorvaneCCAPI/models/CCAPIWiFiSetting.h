#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPINetworkSettingMembers.h"

#include <optional>
#include <string>

namespace korvane {

// One Wi-Fi setting set. The IPv4 values come under two sets of keys, the plain ones and the
// "ipv4_" ones, held apart.
struct CCAPIWiFiSetting : CCAPIWirelessLink, CCAPINetworkAddressing {
    std::optional<std::string> encryption;
    std::optional<std::string> keyindex;
    std::optional<std::string> ipaddressset;
    std::optional<std::string> ipaddress;
    std::optional<std::string> subnetmask;
    std::optional<std::string> gateway;

    static CCAPIWiFiSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWiFiSetting&) const = default;
};

} // namespace korvane
