/*
 * Holds the decoded form of one camera event, where any subset of the camera's state may be
 * present. decodeJSON fills one optional per member it understands and records the name of each
 * member in changedKeys, so the two have to be read together. An absent optional alone does not
 * tell whether the member was missing, null or of a form that did not fit; looking the name up in
 * changedKeys separates the first case from the other two.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPIBattery.h"
#include "KorvaneCCAPI/models/CCAPIBatteryList.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIControlStatus.h"
#include "KorvaneCCAPI/models/CCAPICurrentDirectory.h"
#include "KorvaneCCAPI/models/CCAPICurrentStorage.h"
#include "KorvaneCCAPI/models/CCAPILens.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPIRecordable.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIStorageList.h"
#include "KorvaneCCAPI/models/CCAPITemperature.h"
#include "KorvaneCCAPI/models/CCAPIZoomControl.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// One camera event: the new state of everything that changed. Read leniently: a member that
// does not fit its field leaves only that field absent, and `changedKeys` names every member
// the event had, understood or not, null included.
struct CCAPIEvent {
    std::optional<CCAPIBattery> battery;
    std::optional<CCAPIBatteryList> batteryList;
    std::optional<CCAPITemperature> temperature;
    std::optional<CCAPILens> lens;
    std::optional<CCAPIStorageList> storage;
    std::optional<CCAPICurrentStorage> currentStorage;
    std::optional<CCAPICurrentDirectory> currentDirectory;
    // An absent list and an empty one are different values: the first means nothing readable came
    // for this member, the second that a list came with no entries. The content lists below follow
    // the same rule.
    std::optional<std::vector<std::string>> cardFormat;
    std::optional<CCAPIControlStatus> movieMode;
    std::optional<CCAPIControlStatus> recButton;
    std::optional<CCAPIZoomControl> zoom;
    std::optional<CCAPISettingValue<std::string>> shootingMode;
    std::optional<CCAPISettingValue<std::string>> shootingModeDial;
    std::optional<CCAPISettingValue<std::string>> shootingModeDialMovie;
    std::optional<CCAPISettingValue<std::string>> av;
    std::optional<CCAPISettingValue<std::string>> tv;
    std::optional<CCAPISettingValue<std::string>> iso;
    std::optional<CCAPISettingValue<std::string>> exposure;
    std::optional<CCAPISettingValue<std::string>> wb;
    std::optional<CCAPIRangeSetting> colorTemperature;
    std::optional<CCAPISettingValue<std::string>> drive;
    std::optional<CCAPISettingValue<std::string>> metering;
    std::optional<CCAPISettingValue<std::string>> afMethod;
    std::optional<CCAPISettingValue<std::string>> afOperation;
    std::optional<CCAPISettingValue<std::string>> pictureStyle;
    std::optional<CCAPISettingValue<std::string>> aeb;
    std::optional<CCAPIRecordable> recordable;
    std::optional<CCAPISettingValue<std::string>> effectiveAv;
    std::optional<CCAPISettingValue<std::string>> effectiveTv;
    std::optional<CCAPISettingValue<std::string>> effectiveISO;
    std::optional<CCAPISettingValue<std::string>> effectiveExposure;
    std::optional<std::vector<std::string>> addedContents;
    std::optional<std::vector<std::string>> deletedContents;
    std::optional<std::vector<std::string>> updatedContents;
    std::optional<std::vector<std::string>> supplement;
    // A set, so each name is held once and in sorted order, not in the order of the event. An
    // event whose single member did not fit its field has every optional absent but one name here,
    // which is why isEmpty() looks at this set and not at the fields.
    std::set<std::string> changedKeys;

    // Fails only when the value is not an object.
    static CCAPIEvent decodeJSON(const JSONValue& json);

    // The event object had no member at all.
    bool isEmpty() const { return changedKeys.empty(); }

    // Compares changedKeys too, so two events with equal fields still differ when one of them also
    // named a member that could not be read.
    bool operator==(const CCAPIEvent&) const = default;
};

} // namespace korvane
