#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The power zoom's speed mode and level; also sent as a setting's value.
struct CCAPIPowerZoomSetting {
    std::optional<std::string> speed;
    std::optional<std::int64_t> level;

    static CCAPIPowerZoomSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomSetting&) const = default;
};

} // namespace korvane
