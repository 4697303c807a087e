#include "KorvaneCCAPI/models/CCAPICommSetting.h"

namespace korvane {

namespace {

using Comm = CCAPICommSetting;
constexpr CCAPITextMember<Comm> commMembers[] = {
    {"lantype", &Comm::lantype},
    {"ssid", &Comm::ssid},
    {"method", &Comm::method},
    {"channel", &Comm::channel},
    {"authentication", &Comm::authentication},
    {"encryption", &Comm::encryption},
    {"keyindex", &Comm::keyindex},
    {"password", &Comm::password},
    {"ipv4_ipaddressset", &Comm::ipv4IPAddressSet},
    {"ipv4_ipaddress", &Comm::ipv4IPAddress},
    {"ipv4_subnetmask", &Comm::ipv4SubnetMask},
    {"ipv4_gateway", &Comm::ipv4Gateway},
    {"ipv6_useipv6", &Comm::ipv6UseIPv6},
    {"ipv6_manual_setting", &Comm::ipv6ManualSetting},
    {"ipv6_manual_address", &Comm::ipv6ManualAddress},
    {"ipv6_prefixlength", &Comm::ipv6PrefixLength},
    {"ipv6_gateway", &Comm::ipv6Gateway},
};

} // namespace

CCAPICommSetting CCAPICommSetting::decodeJSON(const JSONValue& json) {
    return decodeOptionalTexts(json, "CCAPICommSetting", commMembers);
}

OrderedJSON CCAPICommSetting::encodeJSON() const {
    return encodeOptionalTexts(*this, commMembers);
}

} // namespace korvane
