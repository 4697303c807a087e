#include "KorvaneCCAPI/models/CCAPIConnectSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto connectSettingFields =
    CCAPIFieldTable<CCAPIConnectSetting>("CCAPIConnectSetting")
        .optional("lantype", &CCAPIConnectSetting::lantype)
        .optional("ssid", &CCAPIConnectSetting::ssid)
        .optional("method", &CCAPIConnectSetting::method)
        .optional("channel", &CCAPIConnectSetting::channel)
        .optional("authentication", &CCAPIConnectSetting::authentication)
        .optional("password", &CCAPIConnectSetting::password)
        .optional("ipv4_ipaddressset", &CCAPIConnectSetting::ipv4IPAddressSet)
        .optional("ipv4_ipaddress", &CCAPIConnectSetting::ipv4IPAddress)
        .optional("ipv4_subnetmask", &CCAPIConnectSetting::ipv4SubnetMask)
        .optional("ipv4_gateway", &CCAPIConnectSetting::ipv4Gateway)
        .optional("ipv6_useipv6", &CCAPIConnectSetting::ipv6UseIPv6)
        .optional("ipv6_manual_setting", &CCAPIConnectSetting::ipv6ManualSetting)
        .optional("ipv6_manual_address", &CCAPIConnectSetting::ipv6ManualAddress)
        .optional("ipv6_prefixlength", &CCAPIConnectSetting::ipv6PrefixLength)
        .optional("ipv6_gateway", &CCAPIConnectSetting::ipv6Gateway);

} // namespace

CCAPIConnectSetting CCAPIConnectSetting::decodeJSON(const JSONValue& json) {
    return connectSettingFields.decode(json);
}

OrderedJSON CCAPIConnectSetting::encodeJSON() const {
    return connectSettingFields.encode(*this);
}

} // namespace korvane
