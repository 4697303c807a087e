#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto rangeSettingFields = CCAPIFieldTable<CCAPIRangeSetting>("CCAPIRangeSetting")
                                        .optional("value", &CCAPIRangeSetting::value)
                                        .optional("ability", &CCAPIRangeSetting::ability);

} // namespace

CCAPIRangeSetting CCAPIRangeSetting::decodeJSON(const JSONValue& json) {
    return rangeSettingFields.decode(json);
}

OrderedJSON CCAPIRangeSetting::encodeJSON() const {
    return rangeSettingFields.encode(*this);
}

} // namespace korvane
