#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto wifiSettingFields = CCAPIFieldTable<CCAPIWiFiSetting>("CCAPIWiFiSetting")
                                       .optional("ssid", &CCAPIWiFiSetting::ssid)
                                       .optional("method", &CCAPIWiFiSetting::method)
                                       .optional("channel", &CCAPIWiFiSetting::channel)
                                       .optional("authentication", &CCAPIWiFiSetting::authentication)
                                       .optional("encryption", &CCAPIWiFiSetting::encryption)
                                       .optional("keyindex", &CCAPIWiFiSetting::keyindex)
                                       .optional("password", &CCAPIWiFiSetting::password)
                                       .optional("ipaddressset", &CCAPIWiFiSetting::ipaddressset)
                                       .optional("ipaddress", &CCAPIWiFiSetting::ipaddress)
                                       .optional("subnetmask", &CCAPIWiFiSetting::subnetmask)
                                       .optional("gateway", &CCAPIWiFiSetting::gateway)
                                       .optional("ipv4_ipaddressset", &CCAPIWiFiSetting::ipv4IPAddressSet)
                                       .optional("ipv4_ipaddress", &CCAPIWiFiSetting::ipv4IPAddress)
                                       .optional("ipv4_subnetmask", &CCAPIWiFiSetting::ipv4SubnetMask)
                                       .optional("ipv4_gateway", &CCAPIWiFiSetting::ipv4Gateway)
                                       .optional("ipv6_useipv6", &CCAPIWiFiSetting::ipv6UseIPv6)
                                       .optional("ipv6_manual_setting", &CCAPIWiFiSetting::ipv6ManualSetting)
                                       .optional("ipv6_manual_address", &CCAPIWiFiSetting::ipv6ManualAddress)
                                       .optional("ipv6_prefixlength", &CCAPIWiFiSetting::ipv6PrefixLength)
                                       .optional("ipv6_gateway", &CCAPIWiFiSetting::ipv6Gateway);

} // namespace

CCAPIWiFiSetting CCAPIWiFiSetting::decodeJSON(const JSONValue& json) {
    return wifiSettingFields.decode(json);
}

OrderedJSON CCAPIWiFiSetting::encodeJSON() const {
    return wifiSettingFields.encode(*this);
}

} // namespace korvane
