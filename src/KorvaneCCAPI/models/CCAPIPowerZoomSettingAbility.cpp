#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingAbility.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto powerZoomSettingAbilityFields =
    CCAPIFieldTable<CCAPIPowerZoomSettingAbility>("CCAPIPowerZoomSettingAbility")
        .optional("speed", &CCAPIPowerZoomSettingAbility::speed)
        .optional("level", &CCAPIPowerZoomSettingAbility::level);

} // namespace

CCAPIPowerZoomSettingAbility CCAPIPowerZoomSettingAbility::decodeJSON(const JSONValue& json) {
    return powerZoomSettingAbilityFields.decode(json);
}

OrderedJSON CCAPIPowerZoomSettingAbility::encodeJSON() const {
    return powerZoomSettingAbilityFields.encode(*this);
}

} // namespace korvane
