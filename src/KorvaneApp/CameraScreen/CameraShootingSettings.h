#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace korvane {

// One group of the shooting settings page: the settings shown as pills and those shown as
// steppers, each in this order.
struct CameraShootingSection {
    std::string title;
    std::vector<std::string> keys;
    std::vector<std::string> ranges;

    bool operator==(const CameraShootingSection&) const = default;
};

// Exposure, Focus, Colour, Image, Drive, Movie and Sound, in the page's order.
const std::vector<CameraShootingSection>& cameraShootingSections();
// The caption of a setting's pill or stepper; the key itself for a key the page has no name for.
std::string cameraShootingSettingTitle(const std::string& key);

// One microphone input of the Sound section: its settings are
// "soundrecording/<setting>/<input>" and its level the range "soundrecording/level/<input>".
struct CameraSoundInput {
    std::string key;
    std::string title;
};
const std::vector<CameraSoundInput>& cameraSoundInputs();
// The input's settings (key, title): mode, wind filter and attenuator.
const std::vector<std::pair<std::string, std::string>>& cameraSoundInputSettings();
std::string cameraSoundSettingKey(const std::string& setting, const CameraSoundInput& input);
std::string cameraSoundLevelKey(const CameraSoundInput& input);

// What the page reads again after a camera event that names these keys: the full settings when
// the still-image quality or the white-balance shift changed, the extras for the focus-bracketing,
// sound, mode-dial, movie and numbered colour-temperature settings.
struct CameraShootingReloads {
    bool settings = false;
    bool extras = false;

    bool operator==(const CameraShootingReloads&) const = default;
};
CameraShootingReloads cameraShootingReloads(const std::vector<std::string>& changedKeys);

// The settings the sections show: the extras' settings with the full read's over them.
std::map<std::string, CameraSettingSnapshot>
cameraMergedShootingSettings(const CameraShootingSettingsData& data,
                             const std::optional<CameraShootingExtrasData>& extras);

// "0" for 0, else the letter of the side and the distance from 0: B3, A2, M1, G4.
std::string cameraShiftText(std::int64_t value, char below, char above);
// "Steps: Av 1/3 · ISO 1" for the increments the camera reports; none when it reports none.
std::optional<std::string>
cameraIncrementsFootnote(const std::map<CameraIncrementKind, std::string>& increments);

// One still-image quality pill: the format's title, its value (null for an empty text), its
// choices, and its tooltip when the camera offers no choice.
struct CameraQualityPill {
    CameraQualityFormat format;
    std::string title;
    CameraSettingSnapshot snapshot;
    std::optional<std::string> toolTip;

    bool operator==(const CameraQualityPill&) const = default;
};
std::vector<CameraQualityPill> cameraQualityPills(const CameraStillImageQuality& quality);

// What the page knows at one render, for every section.
struct CameraShootingPageState {
    std::map<std::string, CameraSettingSnapshot> settings; // merged
    std::map<std::string, CameraRangeSetting> ranges;      // of the extras
    std::optional<CameraStillImageQuality> stillImageQuality;
    std::optional<CameraWhiteBalanceShift> whiteBalanceShift;
    std::optional<bool> modeDialOverride;
    std::optional<CameraRangeSetting> colorTemperature;
    std::map<CameraIncrementKind, std::string> increments;
    bool settingBusy = false;
    bool qualityBusy = false;
    bool shiftBusy = false;
    bool overrideBusy = false;
};
// The page's state as its reads left it; the extras' parts are empty while `extras` is unread.
CameraShootingPageState cameraShootingPageState(const CameraShootingSettingsData& data,
                                                const std::optional<CameraShootingExtrasData>& extras,
                                                const std::optional<CameraRangeSetting>& colorTemperature);

// What one section shows; the section-specific parts are only ever set for their own section.
struct CameraShootingSectionPlan {
    std::vector<std::string> keys;                            // reported, in the section's order
    std::vector<std::string> ranges;                          // reported, in the section's order
    std::optional<CameraStillImageQuality> quality;           // Image
    std::optional<CameraWhiteBalanceShift> whiteBalanceShift; // Colour
    std::optional<CameraRangeSetting> colorTemperature;       // Colour
    bool pictureStyle = false;                                // Colour
    std::optional<bool> modeDialOverride;                     // Exposure
    std::optional<std::string> incrementsFootnote;            // Exposure
    std::vector<CameraSoundInput> soundInputs;                // Sound

    // Whether the section is shown at all: a colour temperature alone does not show it.
    bool yields() const;
};
CameraShootingSectionPlan cameraShootingSectionPlan(const CameraShootingSection& section,
                                                    const CameraShootingPageState& state);

// What the section's controls ask of the page; none of them writes to the camera itself.
struct CameraShootingSectionActions {
    std::function<void(const std::string& key, CameraSettingWrite value)> writeSetting;
    std::function<void(std::map<CameraQualityFormat, std::string> quality)> writeQuality;
    std::function<void(std::int64_t blueAmber, std::int64_t magentaGreen)> writeShift;
    std::function<void(bool on)> writeOverride;
    std::function<void()> adjustPictureStyle;
    // What the section's controls tell the actions as long as; required.
    Lifetime* lifetime = nullptr;
};

// The section's view: its title over the override switch, the pills, the stepper card, the
// picture-style button, the sound inputs and the increments footnote, each when it has
// something to show; nullptr when the section shows nothing.
QWidget* makeCameraShootingSection(const CameraShootingSection& section, const CameraShootingPageState& state,
                                   const CameraShootingSectionActions& actions);

} // namespace korvane
