/*
 * Builds the sheet's rows from the style last read and the draft of unsent edits. parameterRows
 * and choiceRows walk the detail and let a draft entry with the same key replace the camera's
 * value, provided it holds the kind that row needs. setNumber and setText write to the draft
 * alone, and no row is cached, so an edit shows when the rows are next asked for. baseRow goes by
 * the camera's report without the draft.
 */
#include "KorvaneApp/CameraScreen/CameraPictureStyleSheetModel.h"

#include <algorithm>
#include <climits>
#include <variant>

namespace korvane {

std::string cameraSettingText(const CameraValue& value) {
    if (value.kind() == CameraValue::Kind::null) {
        return {};
    }
    return cameraValueTexts({value}).front();
}

std::string cameraStyleParameterTitle(const std::string& key) {
    static const std::map<std::string, std::string> titles{
        {"sharpnessStrength", "Sharpness"},  {"sharpnessFineness", "Fineness"},
        {"sharpnessThreshold", "Threshold"}, {"contrast", "Contrast"},
        {"saturation", "Saturation"},        {"colorTone", "Colour tone"},
        {"filter", "Filter effect"},         {"toning", "Toning effect"},
    };
    const auto found = titles.find(key);
    return found == titles.end() ? key : found->second;
}

std::int64_t cameraStyleTickMarks(const CameraRangeSetting& range) {
    const std::int64_t step = range.step.value_or(1);
    // A step of 0 would divide by zero below, and a negative one would turn into a huge unsigned
    // number.
    if (step < 1) {
        return 0;
    }
    const std::int64_t lo = range.min.value_or(0);
    const std::int64_t hi = range.max.value_or(0);
    if (hi < lo) {
        return 0;
    }
    // The span of any two 64-bit ends fits an unsigned 64-bit number.
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    const std::uint64_t steps = span / static_cast<std::uint64_t>(step);
    // Both ends count, hence the + 1: -4 to 4 in steps of 1 has a span of 8 and gets 9 marks,
    // while 0 to 7 in steps of 3 gets 3. The cap keeps that + 1 from overflowing.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(steps, INT64_MAX - 1)) + 1;
}

bool CameraPictureStyleSheetModel::showsNoParameters() const {
    return detail && detail->params.empty() && detail->choices.empty();
}

std::optional<CameraStyleBaseRow> CameraPictureStyleSheetModel::baseRow() const {
    if (!detail || !detail->base || detail->base->ability.empty()) {
        return std::nullopt;
    }
    return CameraStyleBaseRow{cameraValueTexts(detail->base->ability), cameraSettingText(detail->base->value),
                              !busy};
}

std::vector<CameraStyleParameterRow> CameraPictureStyleSheetModel::parameterRows() const {
    std::vector<CameraStyleParameterRow> rows;
    if (!detail) {
        return rows;
    }
    for (const auto& [key, range] : detail->params) {
        const std::int64_t lo = range.min.value_or(0);
        const std::int64_t hi = range.max.value_or(0);
        // Equal or reversed ends leave nothing to slide; a range with neither end reads as 0 to 0
        // and is skipped too.
        if (!(lo < hi)) {
            continue;
        }
        std::int64_t value = range.value.value_or(0);
        if (const auto edit = draft.find(key); edit != draft.end()) {
            // Null when the draft holds a text under this key; the camera's value then stands.
            if (const int* number = std::get_if<int>(&edit->second)) {
                value = *number;
            }
        }
        rows.push_back({key, cameraStyleParameterTitle(key), lo, hi, value, cameraStyleTickMarks(range)});
    }
    return rows;
}

std::vector<CameraStyleChoiceRow> CameraPictureStyleSheetModel::choiceRows() const {
    std::vector<CameraStyleChoiceRow> rows;
    if (!detail) {
        return rows;
    }
    for (const auto& [key, snapshot] : detail->choices) {
        if (snapshot.ability.empty()) {
            continue;
        }
        std::string current = cameraSettingText(snapshot.value);
        if (const auto edit = draft.find(key); edit != draft.end()) {
            if (const std::string* text = std::get_if<std::string>(&edit->second)) {
                current = *text;
            }
        }
        std::vector<std::string> items = cameraValueTexts(snapshot.ability);
        // A null value gave an empty text, which is not added as an item.
        if (!current.empty() && std::ranges::find(items, current) == items.end()) {
            items.insert(items.begin(), current);
        }
        rows.push_back({key, cameraStyleParameterTitle(key), std::move(items), std::move(current)});
    }
    return rows;
}

void CameraPictureStyleSheetModel::setNumber(const std::string& key, std::int64_t value) {
    // Clamped before narrowing, so with a 32-bit int 3000000000 is stored as 2147483647 instead of
    // wrapping.
    draft.insert_or_assign(
        key, CameraStyleValue(static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX))));
}

void CameraPictureStyleSheetModel::setText(const std::string& key, const std::string& text) {
    draft.insert_or_assign(key, CameraStyleValue(text));
}

} // namespace korvane
