/*
 * Converts decoded camera events and settings answers into ordered JSON objects under the camera's
 * keys, and reads setting snapshots and event facts back out of such objects. The two make
 * functions build each entry through shared string and range builders, which decide whether an
 * absent part is dropped or written as null. The readers run each entry through snapshotOf, so an
 * event and a full settings answer give snapshots by the same rules. No state is kept between
 * calls; each result depends on its arguments alone.
 */
#include "KorvaneApp/Camera/CameraJSONReaders.h"

#include "Text/Text.h"

#include <string_view>
#include <utility>

namespace korvane {
namespace {

// Keeps the key in the written object with an explicit null, unlike the builders that return an
// optional, whose empty result makes the caller leave the key out.
OrderedJSON numberOrNull(const std::optional<std::int64_t>& value) {
    return value ? OrderedJSON(*value) : OrderedJSON(nullptr);
}

// The setting value an entry carries: a text, a number or null under "value"; nothing for an
// entry that is no object, has no "value" or one of another kind.
std::optional<CameraSettingSnapshot> snapshotOf(const OrderedJSON& entry) {
    const auto* object = entry.objectValue();
    if (!object) {
        return std::nullopt;
    }
    const auto* value = object->value("value");
    if (!value) {
        return std::nullopt;
    }
    CameraSettingSnapshot snapshot;
    // Null is a value in its own right: {"value": null}, which cameraRangeSettingJSON writes for
    // an unknown number, still gives a snapshot.
    switch (value->kind()) {
    case OrderedJSON::Kind::string:
        snapshot.value = CameraValue::string(*value->stringValue());
        break;
    case OrderedJSON::Kind::number:
        snapshot.value = CameraValue::number(*value->numberValue());
        break;
    case OrderedJSON::Kind::null:
        snapshot.value = CameraValue::null();
        break;
    default:
        return std::nullopt;
    }
    // Only an array adds choices. The {"min", "max", "step"} object of a range setting has no
    // array value, so its snapshot carries the value but none of the bounds.
    if (const auto* ability = object->value("ability")) {
        if (const auto* elements = ability->arrayValue()) {
            for (const auto& element : *elements) {
                // Elements of another kind are skipped without failing the entry, so ["1", null,
                // 2] gives two choices and positions need not match those in the JSON array.
                if (const auto* text = element.stringValue()) {
                    snapshot.ability.push_back(CameraValue::string(*text));
                } else if (const auto number = element.numberValue()) {
                    snapshot.ability.push_back(CameraValue::number(*number));
                }
            }
        }
    }
    return snapshot;
}

using StringSetting = std::optional<CCAPISettingValue<std::string>>;

// Gives nothing in two cases: the setting is absent, or it is present without a value, which
// cameraStringSettingJSON refuses. Callers leave the key out in both.
std::optional<OrderedJSON> stringSettingJSON(const StringSetting& setting) {
    if (!setting) {
        return std::nullopt;
    }
    return cameraStringSettingJSON(setting->value, setting->ability);
}

// Differs from the string form: a setting that is present but has no value still gives an object,
// with "value" null. Only an absent setting gives nothing.
std::optional<OrderedJSON> rangeSettingJSON(const std::optional<CCAPIRangeSetting>& setting) {
    if (!setting) {
        return std::nullopt;
    }
    return cameraRangeSettingJSON(setting->value, setting->ability);
}

} // namespace

std::optional<OrderedJSON> cameraStringSettingJSON(const std::optional<std::string>& value,
                                                   const std::optional<std::vector<std::string>>& ability) {
    if (!value) {
        return std::nullopt;
    }
    OrderedJSON::Object object;
    object.setValue("value", OrderedJSON(*value));
    // An absent ability is passed on as an empty optional, an empty list as an empty array, so the
    // two remain different cases.
    object.setValue("ability", jsonStringArray(ability));
    return OrderedJSON(std::move(object));
}

OrderedJSON cameraRangeSettingJSON(const std::optional<std::int64_t>& value,
                                   const std::optional<CCAPIRangeAbility>& ability) {
    OrderedJSON::Object object;
    object.setValue("value", numberOrNull(value));
    if (ability) {
        // Once there is a range all three keys are written, so one with only a minimum of 0
        // becomes {"min": 0, "max": null, "step": null}.
        object.setValue("ability", OrderedJSON(OrderedJSON::Object{{"min", numberOrNull(ability->min)},
                                                                   {"max", numberOrNull(ability->max)},
                                                                   {"step", numberOrNull(ability->step)}}));
    }
    return OrderedJSON(std::move(object));
}

CameraRangeSetting cameraRangeSetting(std::optional<std::int64_t> value,
                                      const std::optional<CCAPIRangeAbility>& ability) {
    // The value and bounds are copied as reported; they are not compared with one another here.
    CameraRangeSetting range{.value = value};
    if (ability) {
        range.min = ability->min;
        range.max = ability->max;
        range.step = ability->step;
    }
    return range;
}

CameraPowerZoomStatus cameraPowerZoomStatus(const CCAPIPowerZoomStatus& status) {
    // The two structs name the same facts differently (status becomes ready, sw becomes
    // switchPosition, limit becomes atLimit). C++ requires these initializers to follow the
    // declaration order of CameraPowerZoomStatus, so reordering its fields means reordering them
    // here.
    return {.attached = status.equip,
            .ready = status.status,
            .switchPosition = status.sw,
            .moving = status.moving,
            .location = status.location,
            .temperature = status.temperature,
            .locked = status.lock,
            .atLimit = status.limit,
            .batteryOk = status.battery};
}

// Keeps absent and empty apart: no list gives nothing, an empty list gives []. In an event, a
// changed key therefore reads null in the first case and [] in the second.
std::optional<OrderedJSON> jsonStringArray(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) {
        return std::nullopt;
    }
    OrderedJSON::Array array;
    array.reserve(texts->size());
    for (const auto& text : *texts) {
        array.emplace_back(text);
    }
    return OrderedJSON(std::move(array));
}

// Works in two passes: every modelled part is gathered first, then the changed keys pick from it.
// With av and tv set but changed keys "av" and "foo", the result holds the av object and "foo":
// null, and tv is left out.
OrderedJSON makeCameraEventObject(const CCAPIEvent& event) {
    // What the event carries, by the camera's key; looked up below for each changed key.
    OrderedJSON::Object carried;
    // Skipping empty values here means a later lookup of the key finds no entry, which is how the
    // final loop knows to write null.
    const auto put = [&carried](std::string_view key, std::optional<OrderedJSON> value) {
        if (value) {
            carried.setValue(key, std::move(value));
        }
    };
    if (event.battery) {
        put("battery", event.battery->encodeJSON());
    }
    if (event.batteryList) {
        put("batterylist", event.batteryList->encodeJSON());
    }
    if (event.temperature) {
        put("temperature", event.temperature->encodeJSON());
    }
    if (event.lens) {
        put("lens", event.lens->encodeJSON());
    }
    put("cardformat", jsonStringArray(event.cardFormat));
    if (event.movieMode && event.movieMode->status) {
        const auto& status = *event.movieMode->status;
        // The status is written twice because snapshotOf looks only at "value"; without that
        // member, movie mode would not appear among the settings of a CameraEventNotice.
        put("moviemode", OrderedJSON(OrderedJSON::Object{{"status", status}, {"value", status}}));
    }
    if (event.recButton && event.recButton->status) {
        // Has no "value", so it yields no setting snapshot; CameraEventNotice reads its "status"
        // separately to fill recordingActive.
        put("recbutton", OrderedJSON(OrderedJSON::Object{{"status", *event.recButton->status}}));
    }
    if (event.zoom) {
        put("zoom", cameraRangeSettingJSON(event.zoom->value, event.zoom->ability));
    }
    // Holds pointers into the event, so no setting is copied; they stay valid because the event
    // outlives the call. Only string settings fit this table, which is why the range-valued color
    // temperature is put separately below.
    const std::pair<std::string_view, const StringSetting*> stringSettings[] = {
        {"shootingmode", &event.shootingMode},
        {"shootingmodedial", &event.shootingModeDial},
        {"shootingmodedial_movie", &event.shootingModeDialMovie},
        {"av", &event.av},
        {"tv", &event.tv},
        {"iso", &event.iso},
        {"exposure", &event.exposure},
        {"wb", &event.wb},
        {"drive", &event.drive},
        {"metering", &event.metering},
        {"afmethod", &event.afMethod},
        {"afoperation", &event.afOperation},
        {"picturestyle", &event.pictureStyle},
        {"aeb", &event.aeb},
        {"effective_value_av", &event.effectiveAv},
        {"effective_value_tv", &event.effectiveTv},
        {"effective_value_iso", &event.effectiveISO},
        {"effective_value_exposure", &event.effectiveExposure},
    };
    for (const auto& [key, setting] : stringSettings) {
        put(key, stringSettingJSON(*setting));
    }
    put("colortemperature", rangeSettingJSON(event.colorTemperature));
    if (event.recordable) {
        // When both counts are absent this still carries an empty object, so a changed
        // "recordable" key reads {} and not null.
        OrderedJSON::Object recordable;
        if (event.recordable->stillImage) {
            recordable.setValue("recordableshots", OrderedJSON(*event.recordable->stillImage));
        }
        if (event.recordable->movieDuration) {
            recordable.setValue("remainingtime", OrderedJSON(*event.recordable->movieDuration));
        }
        put("recordable", OrderedJSON(std::move(recordable)));
    }
    put("addedcontents", jsonStringArray(event.addedContents));
    put("deletedcontents", jsonStringArray(event.deletedContents));
    put("updatedcontents", jsonStringArray(event.updatedContents));
    put("supplement", jsonStringArray(event.supplement));

    // The set holds the changed keys already in ascending byte order, which for UTF-8 is the
    // order of their code points.
    OrderedJSON::Object object;
    for (const auto& key : event.changedKeys) {
        const auto* value = carried.value(key);
        // Writing null keeps the key in the object. CameraEventNotice then still lists it as
        // changed, and for "cardformat" its mere presence sets cardFormatted.
        object.setValue(key, value ? *value : OrderedJSON(nullptr));
    }
    return OrderedJSON(std::move(object));
}

// The order of the calls below fixes the order of the keys. Unlike in an event object, a setting
// the answer lacks is left out and not written as null.
OrderedJSON makeShootingSettingsObject(const CCAPIShootingSettings& settings) {
    OrderedJSON::Object object;
    const auto putString = [&object](std::string_view key, const StringSetting& setting) {
        if (auto json = stringSettingJSON(setting)) {
            object.setValue(key, std::move(json));
        }
    };
    // With both settings present but without values, putString leaves out "iso" while putRange
    // writes "colortemperature" with "value" null.
    const auto putRange = [&object](std::string_view key, const std::optional<CCAPIRangeSetting>& setting) {
        if (auto json = rangeSettingJSON(setting)) {
            object.setValue(key, std::move(json));
        }
    };
    putString("shootingmode", settings.shootingMode);
    putString("shootingmodedial", settings.shootingModeDial);
    putString("shootingmodedial_movie", settings.shootingModeDialMovie);
    putString("av", settings.av);
    putString("tv", settings.tv);
    putString("iso", settings.iso);
    putString("exposure", settings.exposure);
    putString("wb", settings.wb);
    putRange("colortemperature", settings.colorTemperature);
    putString("afoperation", settings.afOperation);
    putString("afmethod", settings.afMethod);
    putString("stillimageaspectratio", settings.stillImageAspectRatio);
    putString("flash", settings.flash);
    putString("metering", settings.metering);
    putString("drive", settings.drive);
    putString("aeb", settings.aeb);
    putString("wbbracket", settings.wbBracket);
    putString("colorspace", settings.colorSpace);
    putString("picturestyle", settings.pictureStyle);
    // The maps are ordered by name already.
    for (const auto& [name, base] : settings.pictureStyleBases) {
        // A base named "user1" is written under "picturestyle_user1_basepicturestyle"; the name
        // goes in unchanged.
        putString("picturestyle_" + name + "_basepicturestyle", base);
    }
    putString("moviequality", settings.movieQuality);
    putString("soundrecording", settings.soundRecording);
    putRange("soundrecording_level", settings.soundRecordingLevel);
    putString("soundrecording_windfilter", settings.soundRecordingWindFilter);
    putString("soundrecording_attenuator", settings.soundRecordingAttenuator);
    putString("trackingsetting", settings.trackingSetting);
    putString("shuttermode", settings.shutterMode);
    for (const auto& [name, compression] : settings.stillImageCompression) {
        putRange("stillimagecompression_" + name, compression);
    }
    putString("hdr", settings.hdr);
    putString("antiflickershoot", settings.antiFlickerShoot);
    putString("hfantiflickershoot", settings.hfAntiFlickerShoot);
    putString("hfflickertv", settings.hfFlickerTv);
    putString("highframerate", settings.highFrameRate);
    putString("moviecropping", settings.movieCropping);
    return OrderedJSON(std::move(object));
}

std::map<std::string, CameraSettingSnapshot> cameraSettingSnapshots(const OrderedJSON& json) {
    std::map<std::string, CameraSettingSnapshot> snapshots;
    const auto* object = json.objectValue();
    if (!object) {
        return snapshots;
    }
    for (const auto& entry : object->entries) {
        if (auto snapshot = snapshotOf(entry.value)) {
            // An entry without a usable snapshot never reaches this line, so it does not erase an
            // earlier one: {"AV": {"value": "f4"}, "av": null} keeps "f4" under "av".
            snapshots.insert_or_assign(Text::lowercased(entry.key), std::move(*snapshot));
        }
    }
    return snapshots;
}

std::optional<std::string> batteryLevelFromList(const OrderedJSON* value) {
    const auto* list = value ? value->member("batterylist") : nullptr;
    const auto* batteries = list ? list->arrayValue() : nullptr;
    if (!batteries || batteries->empty()) {
        return std::nullopt;
    }
    // The first battery is the fallback, valid because an empty list has returned already. The
    // first entry whose position is "camera" replaces it, so positions "grip", "camera" choose the
    // second.
    const OrderedJSON* chosen = &batteries->front();
    for (const auto& battery : *batteries) {
        const auto* position = battery.member("position");
        if (position && position->stringValue() && *position->stringValue() == "camera") {
            chosen = &battery;
            break;
        }
    }
    // Only the chosen battery is asked; when its level is no text, the others are not tried.
    const auto* level = chosen->member("level");
    if (level && level->stringValue()) {
        return *level->stringValue();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> jsonStringList(const OrderedJSON* value) {
    const auto* elements = value ? value->arrayValue() : nullptr;
    if (!elements) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    for (const auto& element : *elements) {
        // Other kinds are dropped, so an array of numbers alone gives an empty list, which differs
        // from the nothing returned for a value that is no array.
        if (const auto* text = element.stringValue()) {
            texts.push_back(*text);
        }
    }
    return texts;
}

CameraEventNotice::CameraEventNotice(const OrderedJSON& eventObject) {
    const auto* object = eventObject.objectValue();
    if (!object) {
        return;
    }
    changedKeys = object->keys();
    // An absent key, a null and any other non-array all end as an empty list, because
    // jsonStringList accepts a null pointer and returns nothing for each of them.
    addedContents = jsonStringList(object->value("addedcontents")).value_or(std::vector<std::string>{});
    deletedContents = jsonStringList(object->value("deletedcontents")).value_or(std::vector<std::string>{});
    for (const auto& entry : object->entries) {
        if (auto snapshot = snapshotOf(entry.value)) {
            // Keys are stored as written, whereas cameraSettingSnapshots lower-cases them; a
            // lookup across both must allow for that.
            settings.insert_or_assign(entry.key, std::move(*snapshot));
        }
    }
    const auto* battery = object->value("battery");
    const auto* level = battery ? battery->member("level") : nullptr;
    // The single "battery" entry takes precedence. The list is consulted when that entry is
    // missing or its level is no text.
    if (level && level->stringValue()) {
        batteryLevel = *level->stringValue();
    } else {
        // The whole value under "batterylist" is passed on; the function looks for a member of the
        // same name inside it.
        batteryLevel = batteryLevelFromList(object->value("batterylist"));
    }
    const auto* recButton = object->value("recbutton");
    const auto* status = recButton ? recButton->member("status") : nullptr;
    // Left unset without a status text, so an event that says nothing about recording can be told
    // from one that reports it is not on.
    if (status && status->stringValue()) {
        recordingActive = *status->stringValue() == "on";
    }
    cardFormatted = object->value("cardformat") != nullptr;
}

} // namespace korvane
