#include "KorvaneCCAPI/models/CCAPIConnectSetting.h"

namespace korvane {

namespace {

using Connect = CCAPIConnectSetting;
constexpr CCAPITextMember<Connect> connectMembers[] = {
    {"lantype", &Connect::lantype},
    {"ssid", &Connect::ssid},
    {"method", &Connect::method},
    {"channel", &Connect::channel},
    {"authentication", &Connect::authentication},
    {"password", &Connect::password},
    {"ipv4_ipaddressset", &Connect::ipv4IPAddressSet},
    {"ipv4_ipaddress", &Connect::ipv4IPAddress},
    {"ipv4_subnetmask", &Connect::ipv4SubnetMask},
    {"ipv4_gateway", &Connect::ipv4Gateway},
    {"ipv6_useipv6", &Connect::ipv6UseIPv6},
    {"ipv6_manual_setting", &Connect::ipv6ManualSetting},
    {"ipv6_manual_address", &Connect::ipv6ManualAddress},
    {"ipv6_prefixlength", &Connect::ipv6PrefixLength},
    {"ipv6_gateway", &Connect::ipv6Gateway},
};

} // namespace

CCAPIConnectSetting CCAPIConnectSetting::decodeJSON(const JSONValue& json) {
    return decodeOptionalTexts(json, "CCAPIConnectSetting", connectMembers);
}

OrderedJSON CCAPIConnectSetting::encodeJSON() const {
    return encodeOptionalTexts(*this, connectMembers);
}

} // namespace korvane
