/*
 * Converts a shift together with its permitted ranges from and to JSON, using one table whose two
 * rows both lead to nested model types.
 */
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both ways of conversion depend on these rows, so a member left out would be neither read nor
// written.
constexpr auto whiteBalanceShiftSettingFields =
    CCAPIFieldTable<CCAPIWhiteBalanceShiftSetting>("CCAPIWhiteBalanceShiftSetting")
        .optional("value", &CCAPIWhiteBalanceShiftSetting::value)
        .optional("ability", &CCAPIWhiteBalanceShiftSetting::ability);

} // namespace

CCAPIWhiteBalanceShiftSetting CCAPIWhiteBalanceShiftSetting::decodeJSON(const JSONValue& json) {
    return whiteBalanceShiftSettingFields.decode(json);
}

OrderedJSON CCAPIWhiteBalanceShiftSetting::encodeJSON() const {
    return whiteBalanceShiftSettingFields.encode(*this);
}

} // namespace korvane
