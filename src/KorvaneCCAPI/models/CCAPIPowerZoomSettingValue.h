#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSetting.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomSettingAbility.h"

#include <optional>

namespace korvane {

// The power-zoom setting with what it accepts.
struct CCAPIPowerZoomSettingValue {
    std::optional<CCAPIPowerZoomSetting> value;
    std::optional<CCAPIPowerZoomSettingAbility> ability;

    static CCAPIPowerZoomSettingValue decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomSettingValue&) const = default;
};

} // namespace korvane
