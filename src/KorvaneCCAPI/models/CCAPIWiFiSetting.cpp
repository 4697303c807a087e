/*
 * Converts one Wi-Fi setting set from and to JSON. The table joins the type's own rows with two
 * groups taken from CCAPINetworkSettingFields, so both conversions cover inherited and own members
 * alike.
 */
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"

#include "KorvaneCCAPI/models/CCAPINetworkSettingFields.h"

namespace korvane {

namespace {

// The password member is not declared in CCAPIWiFiSetting itself but inherited, and still has its
// own row here. The plain address keys have rows of their own, apart from the appended groups.
constexpr auto wifiSettingFields = CCAPIFieldTable<CCAPIWiFiSetting>("CCAPIWiFiSetting")
                                       .append(CCAPINetworkSettingFields::link)
                                       .optional("encryption", &CCAPIWiFiSetting::encryption)
                                       .optional("keyindex", &CCAPIWiFiSetting::keyindex)
                                       .optional("password", &CCAPIWiFiSetting::password)
                                       .optional("ipaddressset", &CCAPIWiFiSetting::ipaddressset)
                                       .optional("ipaddress", &CCAPIWiFiSetting::ipaddress)
                                       .optional("subnetmask", &CCAPIWiFiSetting::subnetmask)
                                       .optional("gateway", &CCAPIWiFiSetting::gateway)
                                       .append(CCAPINetworkSettingFields::addressing);

} // namespace

CCAPIWiFiSetting CCAPIWiFiSetting::decodeJSON(const JSONValue& json) {
    return wifiSettingFields.decode(json);
}

OrderedJSON CCAPIWiFiSetting::encodeJSON() const {
    return wifiSettingFields.encode(*this);
}

} // namespace korvane
