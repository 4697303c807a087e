/*
 * Carries picture-style parameters from the camera's answer to the sheet and the sheet's changes
 * back into the camera's values. Both directions walk the same two tables, whose member pointers
 * pick the field to read or write, so a parameter added to a table is handled in both.
 */
#include "KorvaneApp/Camera/CameraPictureStyles.h"

#include <utility>
#include <variant>

namespace korvane {

const std::set<std::string>& userDefinedPictureStyles() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::set<std::string> styles{"userdef1", "userdef2", "userdef3"};
    return styles;
}

CameraPictureStyleDetail cameraPictureStyleDetail(const CCAPIPictureStyleDetail& answer) {
    CameraPictureStyleDetail detail;
    for (const auto& parameter : pictureStyleNumericParameters) {
        const std::optional<std::int64_t>& value = answer.value.*parameter.value;
        if (!value) {
            continue;
        }
        // Without limits from the camera the range carries the value alone.
        CameraRangeSetting range{.value = value};
        if (answer.ability) {
            // The unary `*` binds tighter than `.*`: `ability` is opened first, then the member is
            // picked from it, hence the check just before.
            if (const std::optional<CCAPIIntRange>& limits = *answer.ability.*parameter.range) {
                range.min = limits->min;
                range.max = limits->max;
                range.step = limits->step;
            }
        }
        detail.params.push_back({std::string(parameter.key), range});
    }
    for (const auto& parameter : pictureStyleChoiceParameters) {
        const std::optional<std::string>& text = answer.value.*parameter.value;
        if (!text) {
            continue;
        }
        std::optional<std::vector<std::string>> options;
        if (answer.ability) {
            options = *answer.ability.*parameter.options;
        }
        detail.choices.push_back(
            {std::string(parameter.key), CameraSettingSnapshot::stringSetting(*text, options)});
    }
    return detail;
}

CCAPIPictureStyleParameters merging(CCAPIPictureStyleParameters current,
                                    const std::map<std::string, CameraStyleValue>& values) {
    for (const auto& parameter : pictureStyleNumericParameters) {
        const auto found = values.find(std::string(parameter.key));
        if (found == values.end()) {
            continue;
        }
        // `get_if` gives null for the other kind: {"contrast": 2, "filter": 1} sets the contrast
        // to 2 and leaves the filter as it was.
        if (const int* number = std::get_if<int>(&found->second)) {
            current.*parameter.value = *number;
        }
    }
    for (const auto& parameter : pictureStyleChoiceParameters) {
        const auto found = values.find(std::string(parameter.key));
        if (found == values.end()) {
            continue;
        }
        if (const std::string* text = std::get_if<std::string>(&found->second)) {
            current.*parameter.value = *text;
        }
    }
    return current;
}

} // namespace korvane
