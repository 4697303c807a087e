#pragma once

#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A setting's value as a text to hand back to the camera: a text unchanged, a number as the
// camera writes it, null as the empty text.
std::string cameraSettingText(const CameraValue& value);

// The name the sheet gives a picture-style parameter; the key itself for one it does not know.
std::string cameraStyleParameterTitle(const std::string& key);
// How many tick marks a parameter's slider has: none for a step below 1, else one per step from
// the minimum to the maximum (a missing step counts as 1, a missing end as 0).
std::int64_t cameraStyleTickMarks(const CameraRangeSetting& range);

// One numeric parameter as its slider shows it.
struct CameraStyleParameterRow {
    std::string key;
    std::string title;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t value = 0;
    std::int64_t tickMarks = 0;

    bool operator==(const CameraStyleParameterRow&) const = default;
};

// One text parameter as its pop-up lists it: the current text first when the camera does not
// offer it.
struct CameraStyleChoiceRow {
    std::string key;
    std::string title;
    std::vector<std::string> items;
    std::string current;

    bool operator==(const CameraStyleChoiceRow&) const = default;
};

// The base a user-defined style is built on, and the bases it may take.
struct CameraStyleBaseRow {
    std::vector<std::string> values;
    std::string current;
    bool enabled = false;

    bool operator==(const CameraStyleBaseRow&) const = default;
};

// What the picture-style sheet knows and what it shows of it: the style as last read, the
// user's edits not yet sent (the draft), and the failures of the last read and the last change.
// The draft wins over what the camera reports, also after a new read.
struct CameraPictureStyleSheetModel {
    std::optional<CameraPictureStyleDetail> detail;
    std::optional<std::string> loadError;
    std::optional<std::string> actionError;
    std::map<std::string, CameraStyleValue> draft;
    bool busy = false; // an apply or a change of the base runs

    bool showsLoading() const { return !detail && !loadError; }
    // The style was read and has nothing to adjust.
    bool showsNoParameters() const;
    std::optional<CameraStyleBaseRow> baseRow() const;
    // The parameters whose range leaves room to move, in the camera's order.
    std::vector<CameraStyleParameterRow> parameterRows() const;
    // The text parameters the camera offers choices for, in the camera's order.
    std::vector<CameraStyleChoiceRow> choiceRows() const;

    bool canApply() const { return !draft.empty() && !busy; }
    bool canReset() const { return !busy && detail.has_value(); }
    bool canCancel() const { return !busy; }

    void setNumber(const std::string& key, std::int64_t value);
    void setText(const std::string& key, const std::string& text);
};

} // namespace korvane
