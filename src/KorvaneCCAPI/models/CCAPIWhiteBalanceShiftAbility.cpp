/*
 * Converts the pair of axis ranges from and to JSON through one shared table, each row leading to
 * a nested CCAPIRangeAbility rather than to a number.
 */
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftAbility.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The keys are those of CCAPIWhiteBalanceShift, but the members hold ranges here.
constexpr auto whiteBalanceShiftAbilityFields =
    CCAPIFieldTable<CCAPIWhiteBalanceShiftAbility>("CCAPIWhiteBalanceShiftAbility")
        .optional("ba", &CCAPIWhiteBalanceShiftAbility::ba)
        .optional("mg", &CCAPIWhiteBalanceShiftAbility::mg);

} // namespace

CCAPIWhiteBalanceShiftAbility CCAPIWhiteBalanceShiftAbility::decodeJSON(const JSONValue& json) {
    return whiteBalanceShiftAbilityFields.decode(json);
}

OrderedJSON CCAPIWhiteBalanceShiftAbility::encodeJSON() const {
    return whiteBalanceShiftAbilityFields.encode(*this);
}

} // namespace korvane
