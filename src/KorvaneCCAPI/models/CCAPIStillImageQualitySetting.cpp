/*
 * Converts the quality setting to and from JSON through one table whose two rows are themselves
 * records.
 */
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both rows are optional, so an answer with only an ability decodes and leaves value empty.
constexpr auto stillImageQualitySettingFields =
    CCAPIFieldTable<CCAPIStillImageQualitySetting>("CCAPIStillImageQualitySetting")
        .optional("value", &CCAPIStillImageQualitySetting::value)
        .optional("ability", &CCAPIStillImageQualitySetting::ability);

} // namespace

CCAPIStillImageQualitySetting CCAPIStillImageQualitySetting::decodeJSON(const JSONValue& json) {
    return stillImageQualitySettingFields.decode(json);
}

OrderedJSON CCAPIStillImageQualitySetting::encodeJSON() const {
    return stillImageQualitySettingFields.encode(*this);
}

} // namespace korvane
