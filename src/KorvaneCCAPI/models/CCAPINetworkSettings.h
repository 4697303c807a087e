#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The records of the camera's network endpoints. They carry the camera's texts unchanged (a
// channel or a prefix length stays text); the Wi-Fi password is held and carried only.

struct CCAPINetworkConnectionAction {
    std::string action;

    static CCAPINetworkConnectionAction decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPINetworkConnectionAction&) const = default;
};

struct CCAPIWiFiConnectionAction {
    std::string action;

    static CCAPIWiFiConnectionAction decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWiFiConnectionAction&) const = default;
};

// The common name of the camera's server certificate.
struct CCAPICommonName {
    std::string commonname;

    static CCAPICommonName decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICommonName&) const = default;
};

// The origin the camera allows for cross-origin requests.
struct CCAPICORSOrigin {
    std::string origin;

    static CCAPICORSOrigin decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICORSOrigin&) const = default;
};

// A stored connection setting: the communication and function settings it combines. An empty
// list is present and written as [].
struct CCAPIConnectionSetting {
    std::optional<std::vector<std::string>> commsetting;
    std::optional<std::vector<std::string>> functionsetting;

    static CCAPIConnectionSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIConnectionSetting&) const = default;
};

struct CCAPIFunctionSetting {
    std::optional<std::string> commfunction;

    static CCAPIFunctionSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFunctionSetting&) const = default;
};

// A stored communication setting.
struct CCAPICommSetting {
    std::optional<std::string> lantype;
    std::optional<std::string> ssid;
    std::optional<std::string> method;
    std::optional<std::string> channel;
    std::optional<std::string> authentication;
    std::optional<std::string> encryption;
    std::optional<std::string> keyindex;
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

// One Wi-Fi setting set. The IPv4 values come under two sets of keys, the plain ones and the
// "ipv4_" ones, held apart.
struct CCAPIWiFiSetting {
    std::optional<std::string> ssid;
    std::optional<std::string> method;
    std::optional<std::string> channel;
    std::optional<std::string> authentication;
    std::optional<std::string> encryption;
    std::optional<std::string> keyindex;
    std::optional<std::string> password;
    std::optional<std::string> ipaddressset;
    std::optional<std::string> ipaddress;
    std::optional<std::string> subnetmask;
    std::optional<std::string> gateway;
    std::optional<std::string> ipv4IPAddressSet;
    std::optional<std::string> ipv4IPAddress;
    std::optional<std::string> ipv4SubnetMask;
    std::optional<std::string> ipv4Gateway;
    std::optional<std::string> ipv6UseIPv6;
    std::optional<std::string> ipv6ManualSetting;
    std::optional<std::string> ipv6ManualAddress;
    std::optional<std::string> ipv6PrefixLength;
    std::optional<std::string> ipv6Gateway;

    static CCAPIWiFiSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWiFiSetting&) const = default;
};

// The connect setting.
struct CCAPIConnectSetting {
    std::optional<std::string> lantype;
    std::optional<std::string> ssid;
    std::optional<std::string> method;
    std::optional<std::string> channel;
    std::optional<std::string> authentication;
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

// The camera's three Wi-Fi setting sets.
struct CCAPIWiFiSettingList {
    std::optional<CCAPIWiFiSetting> set1;
    std::optional<CCAPIWiFiSetting> set2;
    std::optional<CCAPIWiFiSetting> set3;

    static CCAPIWiFiSettingList decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWiFiSettingList&) const = default;
};

} // namespace korvane
