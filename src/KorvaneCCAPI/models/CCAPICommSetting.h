#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// A stored communication setting.
struct CCAPICommSetting {
    std::optional<std::string> lantype;
    std::optional<std::string> ssid;
    std::optional<std::string> method;
    std::optional<std::string> channel;
    std::optional<std::string> authentication;
    std::optional<std::string> encryption;
    std::optional<std::string> keyindex;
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

    static CCAPICommSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICommSetting&) const = default;
};

} // namespace korvane
