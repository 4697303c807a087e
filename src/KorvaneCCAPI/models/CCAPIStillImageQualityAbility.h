#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The still-image qualities the camera accepts per file format.
struct CCAPIStillImageQualityAbility {
    std::optional<std::vector<std::string>> raw;
    std::optional<std::vector<std::string>> jpeg;
    std::optional<std::vector<std::string>> heif;

    static CCAPIStillImageQualityAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStillImageQualityAbility&) const = default;
};

} // namespace korvane
