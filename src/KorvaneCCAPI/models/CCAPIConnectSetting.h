#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The connect setting.
struct CCAPIConnectSetting {
    std::optional<std::string> lantype;
    std::optional<std::string> ssid;
    std::optional<std::string> method;
    std::optional<std::string> channel;
    std::optional<std::string> authentication;
    // The network secret in clear text, as the camera carries it: held and passed on only.
    std::optional<std::string> password;
    std::optional<std::string> ipv4IPAddressSet;
    std::optional<std::string> ipv4IPAddress;
    std::optional<std::string> ipv4SubnetMask;
    std::optional<std::string> ipv4Gateway;
    std::optional<std::string> ipv6UseIPv6;
    std::optional<std::string> ipv6ManualSetting;
    std::optional<std::string> ipv6ManualAddress;
    std::optional<std::string> ipv6PrefixLength;
    std::optional<std::string> ipv6Gateway;

    static CCAPIConnectSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIConnectSetting&) const = default;
};

} // namespace korvane
