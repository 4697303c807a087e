/*
 * Reads and writes the function setting through one field table, so both directions share the
 * member name.
 */
#include "KorvaneCCAPI/models/CCAPIFunctionSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Optional: an object without "commfunction" still decodes, leaving the field absent.
constexpr auto functionSettingFields = CCAPIFieldTable<CCAPIFunctionSetting>("CCAPIFunctionSetting")
                                           .optional("commfunction", &CCAPIFunctionSetting::commfunction);

} // namespace

CCAPIFunctionSetting CCAPIFunctionSetting::decodeJSON(const JSONValue& json) {
    return functionSettingFields.decode(json);
}

OrderedJSON CCAPIFunctionSetting::encodeJSON() const {
    return functionSettingFields.encode(*this);
}

} // namespace korvane
