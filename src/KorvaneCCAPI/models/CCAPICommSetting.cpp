#include "KorvaneCCAPI/models/CCAPICommSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto commSettingFields = CCAPIFieldTable<CCAPICommSetting>("CCAPICommSetting")
                                       .optional("lantype", &CCAPICommSetting::lantype)
                                       .optional("ssid", &CCAPICommSetting::ssid)
                                       .optional("method", &CCAPICommSetting::method)
                                       .optional("channel", &CCAPICommSetting::channel)
                                       .optional("authentication", &CCAPICommSetting::authentication)
                                       .optional("encryption", &CCAPICommSetting::encryption)
                                       .optional("keyindex", &CCAPICommSetting::keyindex)
                                       .optional("password", &CCAPICommSetting::password)
                                       .optional("ipv4_ipaddressset", &CCAPICommSetting::ipv4IPAddressSet)
                                       .optional("ipv4_ipaddress", &CCAPICommSetting::ipv4IPAddress)
                                       .optional("ipv4_subnetmask", &CCAPICommSetting::ipv4SubnetMask)
                                       .optional("ipv4_gateway", &CCAPICommSetting::ipv4Gateway)
                                       .optional("ipv6_useipv6", &CCAPICommSetting::ipv6UseIPv6)
                                       .optional("ipv6_manual_setting", &CCAPICommSetting::ipv6ManualSetting)
                                       .optional("ipv6_manual_address", &CCAPICommSetting::ipv6ManualAddress)
                                       .optional("ipv6_prefixlength", &CCAPICommSetting::ipv6PrefixLength)
                                       .optional("ipv6_gateway", &CCAPICommSetting::ipv6Gateway);

} // namespace

CCAPICommSetting CCAPICommSetting::decodeJSON(const JSONValue& json) {
    return commSettingFields.decode(json);
}

OrderedJSON CCAPICommSetting::encodeJSON() const {
    return commSettingFields.encode(*this);
}

} // namespace korvane
