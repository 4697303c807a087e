#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIIntRange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The parameters of one picture style. Read leniently: a parameter of another kind is merely
// absent. Filter and toning effects come as words or, from older cameras, as numbers under the
// same keys; the record holds either form and writes the word when it holds both.
struct CCAPIPictureStyleParameters {
    std::optional<std::int64_t> sharpnessStrength;
    std::optional<std::int64_t> sharpnessFineness;
    std::optional<std::int64_t> sharpnessThreshold;
    std::optional<std::int64_t> contrast;
    std::optional<std::int64_t> saturation;
    std::optional<std::int64_t> colorTone;
    std::optional<std::string> basePictureStyle;
    std::optional<std::string> filter;
    std::optional<std::string> toning;
    std::optional<std::int64_t> legacyFilterEffect;
    std::optional<std::int64_t> legacyToningEffect;

    // Fails only when the value is not an object.
    static CCAPIPictureStyleParameters decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPictureStyleParameters&) const = default;
};

// What each parameter accepts, read as leniently as the parameters.
struct CCAPIPictureStyleParameterRanges {
    std::optional<CCAPIIntRange> sharpnessStrength;
    std::optional<CCAPIIntRange> sharpnessFineness;
    std::optional<CCAPIIntRange> sharpnessThreshold;
    std::optional<CCAPIIntRange> contrast;
    std::optional<CCAPIIntRange> saturation;
    std::optional<CCAPIIntRange> colorTone;
    std::optional<std::vector<std::string>> basePictureStyleOptions;
    std::optional<std::vector<std::string>> filterOptions;
    std::optional<std::vector<std::string>> toningOptions;
    std::optional<CCAPIIntRange> legacyFilterEffect;
    std::optional<CCAPIIntRange> legacyToningEffect;

    // Fails only when the value is not an object.
    static CCAPIPictureStyleParameterRanges decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPictureStyleParameterRanges&) const = default;
};

// One picture style as the camera reports it: "value" required, "ability" optional.
struct CCAPIPictureStyleDetail {
    CCAPIPictureStyleParameters value;
    std::optional<CCAPIPictureStyleParameterRanges> ability;

    static CCAPIPictureStyleDetail decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPictureStyleDetail&) const = default;
};

// The answer of resetting a picture style.
struct CCAPIPictureStyleDefaults {
    std::optional<CCAPIPictureStyleParameters> value;

    static CCAPIPictureStyleDefaults decodeJSON(const JSONValue& json);
};

} // namespace korvane
