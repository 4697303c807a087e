#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"

namespace korvane {

using RecordCoding::optional;

CCAPIWhiteBalanceShiftSetting CCAPIWhiteBalanceShiftSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWhiteBalanceShiftSetting");
    return {optional<CCAPIWhiteBalanceShift>(m, "value"),
            optional<CCAPIWhiteBalanceShiftAbility>(m, "ability")};
}

OrderedJSON CCAPIWhiteBalanceShiftSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

} // namespace korvane
