#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftAbility.h"

namespace korvane {

using RecordCoding::optional;

CCAPIWhiteBalanceShiftAbility CCAPIWhiteBalanceShiftAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWhiteBalanceShiftAbility");
    return {optional<CCAPIRangeAbility>(m, "ba"), optional<CCAPIRangeAbility>(m, "mg")};
}

OrderedJSON CCAPIWhiteBalanceShiftAbility::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("ba", ba).putIfPresent("mg", mg).take();
}

} // namespace korvane
