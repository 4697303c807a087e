#pragma once

#include <optional>
#include <string>

// The members that the camera's network settings (the stored communication setting, a Wi-Fi
// setting set, the connect setting) all carry, as texts. Each setting holds them as bases, so that
// they read as its own members; CCAPINetworkSettingFields gives their keys.
namespace korvane {

// The wireless link and its secret.
struct CCAPIWirelessLink {
    std::optional<std::string> ssid;
    std::optional<std::string> method;
    std::optional<std::string> channel;
    std::optional<std::string> authentication;
    // The network secret in clear text, as the camera carries it: held and passed on only.
    std::optional<std::string> password;

    bool operator==(const CCAPIWirelessLink&) const = default;
};

// The IPv4 and IPv6 addressing, under the "ipv4_" and "ipv6_" keys.
struct CCAPINetworkAddressing {
    std::optional<std::string> ipv4IPAddressSet;
    std::optional<std::string> ipv4IPAddress;
    std::optional<std::string> ipv4SubnetMask;
    std::optional<std::string> ipv4Gateway;
    std::optional<std::string> ipv6UseIPv6;
    std::optional<std::string> ipv6ManualSetting;
    std::optional<std::string> ipv6ManualAddress;
    std::optional<std::string> ipv6PrefixLength;
    std::optional<std::string> ipv6Gateway;

    bool operator==(const CCAPINetworkAddressing&) const = default;
};

} // namespace korvane
