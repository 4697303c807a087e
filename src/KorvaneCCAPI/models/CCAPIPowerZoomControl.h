#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The power-zoom drive's value and the values it accepts.
struct CCAPIPowerZoomControl {
    std::optional<std::string> value;
    std::optional<std::vector<std::string>> ability;

    static CCAPIPowerZoomControl decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIPowerZoomControl&) const = default;
};

} // namespace korvane
