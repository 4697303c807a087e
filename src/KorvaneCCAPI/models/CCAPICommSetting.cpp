/*
 * Maps a stored communication setting to and from JSON. One constant key table serves both
 * directions, so a key added to it is read and written alike.
 */
#include "KorvaneCCAPI/models/CCAPICommSetting.h"

#include "KorvaneCCAPI/models/CCAPINetworkSettingFields.h"

namespace korvane {

namespace {

// The shared link and addressing groups are appended between this type's own keys. password is
// named through CCAPICommSetting although it is an inherited member.
constexpr auto commSettingFields = CCAPIFieldTable<CCAPICommSetting>("CCAPICommSetting")
                                       .optional("lantype", &CCAPICommSetting::lantype)
                                       .append(CCAPINetworkSettingFields::link)
                                       .optional("encryption", &CCAPICommSetting::encryption)
                                       .optional("keyindex", &CCAPICommSetting::keyindex)
                                       .optional("password", &CCAPICommSetting::password)
                                       .append(CCAPINetworkSettingFields::addressing);

} // namespace

CCAPICommSetting CCAPICommSetting::decodeJSON(const JSONValue& json) {
    return commSettingFields.decode(json);
}

OrderedJSON CCAPICommSetting::encodeJSON() const {
    return commSettingFields.encode(*this);
}

} // namespace korvane
