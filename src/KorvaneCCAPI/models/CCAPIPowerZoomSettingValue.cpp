#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingValue.h"

namespace korvane {

using RecordCoding::optional;

CCAPIPowerZoomSettingValue CCAPIPowerZoomSettingValue::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomSettingValue");
    return {optional<CCAPIPowerZoomSetting>(m, "value"),
            optional<CCAPIPowerZoomSettingAbility>(m, "ability")};
}

OrderedJSON CCAPIPowerZoomSettingValue::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

} // namespace korvane
