#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"

namespace korvane {

namespace {

using WiFi = CCAPIWiFiSetting;
constexpr CCAPITextMember<WiFi> wifiMembers[] = {
    {"ssid", &WiFi::ssid},
    {"method", &WiFi::method},
    {"channel", &WiFi::channel},
    {"authentication", &WiFi::authentication},
    {"encryption", &WiFi::encryption},
    {"keyindex", &WiFi::keyindex},
    {"password", &WiFi::password},
    {"ipaddressset", &WiFi::ipaddressset},
    {"ipaddress", &WiFi::ipaddress},
    {"subnetmask", &WiFi::subnetmask},
    {"gateway", &WiFi::gateway},
    {"ipv4_ipaddressset", &WiFi::ipv4IPAddressSet},
    {"ipv4_ipaddress", &WiFi::ipv4IPAddress},
    {"ipv4_subnetmask", &WiFi::ipv4SubnetMask},
    {"ipv4_gateway", &WiFi::ipv4Gateway},
    {"ipv6_useipv6", &WiFi::ipv6UseIPv6},
    {"ipv6_manual_setting", &WiFi::ipv6ManualSetting},
    {"ipv6_manual_address", &WiFi::ipv6ManualAddress},
    {"ipv6_prefixlength", &WiFi::ipv6PrefixLength},
    {"ipv6_gateway", &WiFi::ipv6Gateway},
};

} // namespace

CCAPIWiFiSetting CCAPIWiFiSetting::decodeJSON(const JSONValue& json) {
    return decodeOptionalTexts(json, "CCAPIWiFiSetting", wifiMembers);
}

OrderedJSON CCAPIWiFiSetting::encodeJSON() const {
    return encodeOptionalTexts(*this, wifiMembers);
}

} // namespace korvane
