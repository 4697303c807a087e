#pragma once

#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A numeric parameter of a picture style: the key the sheet uses, the field of its current value
// and the field of its range.
struct CameraPictureStyleNumericParameter {
    std::string_view key;
    std::optional<std::int64_t> CCAPIPictureStyleParameters::*value;
    std::optional<CCAPIIntRange> CCAPIPictureStyleParameterRanges::*range;
};

// A text parameter of a picture style: the key, the field of its current text and the field of
// the texts it accepts.
struct CameraPictureStyleChoiceParameter {
    std::string_view key;
    std::optional<std::string> CCAPIPictureStyleParameters::*value;
    std::optional<std::vector<std::string>> CCAPIPictureStyleParameterRanges::*options;
};

// The six numeric parameters, in the sheet's order.
inline constexpr std::array<CameraPictureStyleNumericParameter, 6> pictureStyleNumericParameters{{
    {"sharpnessStrength", &CCAPIPictureStyleParameters::sharpnessStrength,
     &CCAPIPictureStyleParameterRanges::sharpnessStrength},
    {"sharpnessFineness", &CCAPIPictureStyleParameters::sharpnessFineness,
     &CCAPIPictureStyleParameterRanges::sharpnessFineness},
    {"sharpnessThreshold", &CCAPIPictureStyleParameters::sharpnessThreshold,
     &CCAPIPictureStyleParameterRanges::sharpnessThreshold},
    {"contrast", &CCAPIPictureStyleParameters::contrast, &CCAPIPictureStyleParameterRanges::contrast},
    {"saturation", &CCAPIPictureStyleParameters::saturation, &CCAPIPictureStyleParameterRanges::saturation},
    {"colorTone", &CCAPIPictureStyleParameters::colorTone, &CCAPIPictureStyleParameterRanges::colorTone},
}};

// The two text parameters, in the sheet's order.
inline constexpr std::array<CameraPictureStyleChoiceParameter, 2> pictureStyleChoiceParameters{{
    {"filter", &CCAPIPictureStyleParameters::filter, &CCAPIPictureStyleParameterRanges::filterOptions},
    {"toning", &CCAPIPictureStyleParameters::toning, &CCAPIPictureStyleParameterRanges::toningOptions},
}};

// The styles the user defines ("userdef1" to "userdef3"), the only ones built on a base style.
const std::set<std::string>& userDefinedPictureStyles();

// What the sheet shows of the camera's answer: each parameter that has a current value, with its
// range or choices when the answer gives them. No base style.
CameraPictureStyleDetail cameraPictureStyleDetail(const CCAPIPictureStyleDetail& answer);

// `current` with the changed values written over it: a number for a numeric parameter, a text
// for a text parameter. A value of the other kind and a key that names no parameter change
// nothing, and every other field (the base style, the older cameras' effect numbers) stays as
// the camera sent it.
CCAPIPictureStyleParameters merging(CCAPIPictureStyleParameters current,
                                    const std::map<std::string, CameraStyleValue>& values);

} // namespace korvane
