#pragma once

#include "KorvaneApp/Camera/CameraSettingsTypes.h"
#include "KorvaneCCAPI/models/CCAPIEvent.h"
#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"
#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"
#include "KorvaneCCAPI/models/CCAPIShootingSettings.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The camera's decoded answers written back in the camera's own JSON shape and key names, and
// the setting snapshots read out of that shape: the event poll and the full shooting-settings
// answer share one reader this way, and the screens address settings by the camera's keys.
// Nothing here throws; a part that is missing or of another kind is left out.
namespace korvane {

// What one polled camera event carried.
struct CameraEventNotice {
    // Every key of the event object in its order (the changed keys, ascending).
    std::vector<std::string> changedKeys;
    // Each key whose value is an object with a usable "value", under the key as written.
    std::map<std::string, CameraSettingSnapshot> settings;
    std::vector<std::string> addedContents;
    std::vector<std::string> deletedContents;
    std::optional<std::string> batteryLevel;
    // From the "recbutton" status: true only for "on"; absent without a status text.
    std::optional<bool> recordingActive;
    // The event named "cardformat", whatever its value.
    bool cardFormatted = false;

    CameraEventNotice() = default;
    // Reads an event object; any other JSON gives an empty notice.
    explicit CameraEventNotice(const OrderedJSON& eventObject);

    bool operator==(const CameraEventNotice&) const = default;
};

// {"value": value, "ability": [texts]}, "ability" only when given; nothing without a value.
std::optional<OrderedJSON> cameraStringSettingJSON(const std::optional<std::string>& value,
                                                   const std::optional<std::vector<std::string>>& ability);

// {"value": number or null, "ability": {"min", "max", "step": number or null}}, "ability" only when
// given.
OrderedJSON cameraRangeSettingJSON(const std::optional<std::int64_t>& value,
                                   const std::optional<CCAPIRangeAbility>& ability);

// A numeric setting from the camera's value and range; min, max and step are none without a range.
CameraRangeSetting cameraRangeSetting(std::optional<std::int64_t> value,
                                      const std::optional<CCAPIRangeAbility>& ability);

// The power-zoom adapter's state as the camera reports it; `attached` is its "equip".
CameraPowerZoomStatus cameraPowerZoomStatus(const CCAPIPowerZoomStatus& status);

std::optional<OrderedJSON> jsonStringArray(const std::optional<std::vector<std::string>>& texts);

// The event as an object of exactly its changed keys in ascending order; a key the event carries
// nothing modelled for maps to null.
OrderedJSON makeCameraEventObject(const CCAPIEvent& event);

// Every shooting setting the answer holds, in a fixed order.
OrderedJSON makeShootingSettingsObject(const CCAPIShootingSettings& settings);

// The snapshot of each entry that is an object with a text, number or null "value", under its key
// lower-cased (a later entry replaces an earlier one with the same lower-cased key). Nothing for
// anything but an object.
std::map<std::string, CameraSettingSnapshot> cameraSettingSnapshots(const OrderedJSON& json);

// The level of the "camera" battery of a {"batterylist": [...]} value, else of the first battery;
// nothing when that level is not a text, the list is empty or the value has no list (`value` may
// be null for an absent one).
std::optional<std::string> batteryLevelFromList(const OrderedJSON* value);

// The text elements of an array in order; nothing for anything but an array (`value` may be null
// for an absent one).
std::optional<std::vector<std::string>> jsonStringList(const OrderedJSON* value);

} // namespace korvane
