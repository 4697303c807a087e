#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQuality.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualityAbility.h"

#include <optional>

namespace korvane {

// Still-image quality per format with what it accepts. Every member optional; a mistyped one fails the
// answer.
struct CCAPIStillImageQualitySetting {
    std::optional<CCAPIStillImageQuality> value;
    std::optional<CCAPIStillImageQualityAbility> ability;

    static CCAPIStillImageQualitySetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStillImageQualitySetting&) const = default;
};

} // namespace korvane
