#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto powerZoomSettingValueFields =
    CCAPIFieldTable<CCAPIPowerZoomSettingValue>("CCAPIPowerZoomSettingValue")
        .optional("value", &CCAPIPowerZoomSettingValue::value)
        .optional("ability", &CCAPIPowerZoomSettingValue::ability);

} // namespace

CCAPIPowerZoomSettingValue CCAPIPowerZoomSettingValue::decodeJSON(const JSONValue& json) {
    return powerZoomSettingValueFields.decode(json);
}

OrderedJSON CCAPIPowerZoomSettingValue::encodeJSON() const {
    return powerZoomSettingValueFields.encode(*this);
}

} // namespace korvane
