#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The power-zoom speeds and level range the camera accepts.
struct CCAPIPowerZoomSettingAbility {
    std::optional<std::vector<std::string>> speed;
    std::optional<CCAPIRangeAbility> level;

    static CCAPIPowerZoomSettingAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomSettingAbility&) const = default;
};

} // namespace korvane
