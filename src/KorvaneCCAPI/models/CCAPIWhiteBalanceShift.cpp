/*
 * Converts the two shift values from and to JSON; both directions use one table, so a key is
 * spelled once and cannot differ between reading and writing.
 */
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShift.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The rows name the members by pointer, so renaming a member leaves its JSON key untouched.
constexpr auto whiteBalanceShiftFields = CCAPIFieldTable<CCAPIWhiteBalanceShift>("CCAPIWhiteBalanceShift")
                                             .optional("ba", &CCAPIWhiteBalanceShift::ba)
                                             .optional("mg", &CCAPIWhiteBalanceShift::mg);

} // namespace

CCAPIWhiteBalanceShift CCAPIWhiteBalanceShift::decodeJSON(const JSONValue& json) {
    return whiteBalanceShiftFields.decode(json);
}

OrderedJSON CCAPIWhiteBalanceShift::encodeJSON() const {
    return whiteBalanceShiftFields.encode(*this);
}

} // namespace korvane
