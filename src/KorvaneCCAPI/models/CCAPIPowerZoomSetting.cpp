#include "KorvaneCCAPI/models/CCAPIPowerZoomSetting.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto powerZoomSettingFields = CCAPIFieldTable<CCAPIPowerZoomSetting>("CCAPIPowerZoomSetting")
                                            .optional("speed", &CCAPIPowerZoomSetting::speed)
                                            .optional("level", &CCAPIPowerZoomSetting::level);

} // namespace

CCAPIPowerZoomSetting CCAPIPowerZoomSetting::decodeJSON(const JSONValue& json) {
    return powerZoomSettingFields.decode(json);
}

OrderedJSON CCAPIPowerZoomSetting::encodeJSON() const {
    return powerZoomSettingFields.encode(*this);
}

} // namespace korvane
