/*
 * Maps a connect setting to and from JSON, with one key table for both directions.
 */
#include "KorvaneCCAPI/models/CCAPIConnectSetting.h"

#include "KorvaneCCAPI/models/CCAPINetworkSettingFields.h"

namespace korvane {

namespace {

// Appends the same link and addressing groups as the table of CCAPICommSetting, but has no
// encryption or keyindex entry. password is an inherited member here too.
constexpr auto connectSettingFields = CCAPIFieldTable<CCAPIConnectSetting>("CCAPIConnectSetting")
                                          .optional("lantype", &CCAPIConnectSetting::lantype)
                                          .append(CCAPINetworkSettingFields::link)
                                          .optional("password", &CCAPIConnectSetting::password)
                                          .append(CCAPINetworkSettingFields::addressing);

} // namespace

CCAPIConnectSetting CCAPIConnectSetting::decodeJSON(const JSONValue& json) {
    return connectSettingFields.decode(json);
}

OrderedJSON CCAPIConnectSetting::encodeJSON() const {
    return connectSettingFields.encode(*this);
}

} // namespace korvane
