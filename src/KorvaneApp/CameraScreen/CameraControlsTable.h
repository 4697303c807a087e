#pragma once

#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// What the controls page shows of the camera body, section by section, from what the camera
// reported last: a row appears exactly when its key, part or card is in the data. The page's
// widgets build one control per row.
struct CameraControlRow {
    enum class Kind {
        identity,       // a text row of a registered name, with Clear when it has a value
        clock,          // the camera's clock and "Sync from this computer"
        choice,         // a pop-up of the allowed values
        fixedValue,     // a value the camera offers no choice for
        createFolder,   // the new folder row
        fileName,       // a text row of a file-name part, upper-cased as typed
        stepper,        // a ranged number
        sensorCleaning, // "Turn off afterwards" and "Clean now"
        formatCard,     // one card's "Format"
    };

    Kind kind = Kind::fixedValue;
    std::string title;
    // `choice`, `fixedValue`, `stepper`: the setting key written; `formatCard`: the card's name.
    std::string key;
    std::optional<CameraIdentityField> field;
    std::optional<CameraFileNamePart> part;
    // `identity`, `fileName`: the camera's text; `clock`: the clock or "Unknown"; `choice`: the
    // current value; `fixedValue`: the value or "—".
    std::string text;
    // `choice`: the pop-up's values, the current one appended when the camera does not list it.
    std::vector<std::string> values;
    // `fileName`: what the part takes.
    std::string hint;
    CameraRangeSetting range; // `stepper`

    bool operator==(const CameraControlRow&) const = default;
};

struct CameraControlSection {
    std::string title;
    std::vector<CameraControlRow> rows;

    bool operator==(const CameraControlSection&) const = default;
};

// Identity and Date & time always; Behaviour, Recording, Folders and File naming with what the
// camera offers of them; Maintenance and Danger zone when the camera's capabilities name sensor
// cleaning and card formatting (and it has cards).
std::vector<CameraControlSection>
cameraControlSections(const CameraControlsData& data, const std::optional<CameraCapabilities>& capabilities);

// A snapshot's value as the rows show it: texts as they are, numbers as the JSON writer writes
// them, null as nothing.
std::string cameraSnapshotText(const CameraSettingSnapshot& snapshot);

// The confirmations of the page's destructive commands.
struct CameraConfirmation {
    std::string title;
    std::string description;
    std::string confirm;
    // Facts the question names below its description, each a caption and a value to compare
    // letter by letter (shown in a fixed-width face).
    std::vector<std::pair<std::string, std::string>> facts = {};

    bool operator==(const CameraConfirmation&) const = default;
};
CameraConfirmation clearIdentityConfirmation(const std::string& rowTitle);
CameraConfirmation formatCardConfirmation(const std::string& storage);
CameraConfirmation cleanAndTurnOffConfirmation();

} // namespace korvane
