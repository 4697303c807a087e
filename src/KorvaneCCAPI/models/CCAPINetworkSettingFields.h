#pragma once

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"
#include "KorvaneCCAPI/models/CCAPINetworkSettingMembers.h"

#include <optional>
#include <string>

// The members the camera's network settings (the stored communication setting, a Wi-Fi setting
// set and the connect setting) share, by the same keys and in the same order; each is appended to
// a setting's table where its members stand in that setting's JSON.
namespace korvane::CCAPINetworkSettingFields {

// The wireless link (CCAPIWirelessLink) but its secret, which each setting names where it stands.
inline constexpr auto link = [](auto table) {
    using R = typename decltype(table)::Record;
    return table.optional("ssid", &R::ssid)
        .optional("method", &R::method)
        .optional("channel", &R::channel)
        .optional("authentication", &R::authentication);
};

// The IPv4 and IPv6 addressing (CCAPINetworkAddressing).
inline constexpr auto addressing = [](auto table) {
    using R = typename decltype(table)::Record;
    return table.optional("ipv4_ipaddressset", &R::ipv4IPAddressSet)
        .optional("ipv4_ipaddress", &R::ipv4IPAddress)
        .optional("ipv4_subnetmask", &R::ipv4SubnetMask)
        .optional("ipv4_gateway", &R::ipv4Gateway)
        .optional("ipv6_useipv6", &R::ipv6UseIPv6)
        .optional("ipv6_manual_setting", &R::ipv6ManualSetting)
        .optional("ipv6_manual_address", &R::ipv6ManualAddress)
        .optional("ipv6_prefixlength", &R::ipv6PrefixLength)
        .optional("ipv6_gateway", &R::ipv6Gateway);
};

} // namespace korvane::CCAPINetworkSettingFields
