/*
 * Converts a record of two optional text lists to and from JSON through one key table.
 */
#include "KorvaneCCAPI/models/CCAPIConnectionSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Each entry binds an optional vector, so the record can tell a list that is left out from an
// empty one.
constexpr auto connectionSettingFields =
    CCAPIFieldTable<CCAPIConnectionSetting>("CCAPIConnectionSetting")
        .optional("commsetting", &CCAPIConnectionSetting::commsetting)
        .optional("functionsetting", &CCAPIConnectionSetting::functionsetting);

} // namespace

CCAPIConnectionSetting CCAPIConnectionSetting::decodeJSON(const JSONValue& json) {
    return connectionSettingFields.decode(json);
}

OrderedJSON CCAPIConnectionSetting::encodeJSON() const {
    return connectionSettingFields.encode(*this);
}

} // namespace korvane
