/*
 * Turns the camera's JSON answers about shooting controls into plain structs, and turns settings
 * and request bodies back into JSON. A decoder takes the answer as an object under its own type
 * name, then fills the struct by position, so the reads must stand in the same order as the
 * members in the header. Nested records go through the same optional<> call as numbers and texts.
 * The setting encoders use putIfPresent, which leaves an absent member out; the request encoders
 * at the end use put for what is sent every time.
 */
#include "KorvaneCCAPI/models/CCAPIShootingControl.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;
using Text = std::string;
using Texts = std::vector<std::string>;

// Min, max and step are all 64-bit integers, so swapping two of these reads would still compile
// and quietly exchange the bounds.
CCAPIRangeAbility CCAPIRangeAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRangeAbility");
    return {optional<Integer>(m, "min"), optional<Integer>(m, "max"), optional<Integer>(m, "step")};
}
// Presence decides, not the number: min 0, max 100 and no step give {"min":0,"max":100}.
OrderedJSON CCAPIRangeAbility::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("min", min)
        .putIfPresent("max", max)
        .putIfPresent("step", step)
        .take();
}

// The range is a nested record, so a text where "max" should be a number fails the whole setting,
// not just the range.
CCAPIRangeSetting CCAPIRangeSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRangeSetting");
    return {optional<Integer>(m, "value"), optional<CCAPIRangeAbility>(m, "ability")};
}
// With no ability held, the result is the value alone, such as {"value":5200}.
OrderedJSON CCAPIRangeSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

// Reads the same shape as CCAPIRangeSetting, but the type has no encoder, so a position read here
// is not written back through it.
CCAPIZoomControl CCAPIZoomControl::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIZoomControl");
    return {optional<Integer>(m, "value"), optional<CCAPIRangeAbility>(m, "ability")};
}

// All three reads yield texts, so only their order ties "raw", "jpeg" and "heif" to the right
// member.
CCAPIStillImageQuality CCAPIStillImageQuality::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStillImageQuality");
    return {optional<Text>(m, "raw"), optional<Text>(m, "jpeg"), optional<Text>(m, "heif")};
}
OrderedJSON CCAPIStillImageQuality::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("raw", raw)
        .putIfPresent("jpeg", jpeg)
        .putIfPresent("heif", heif)
        .take();
}

// Uses the member names of CCAPIStillImageQuality with a list behind each; a single text in place
// of a list is another kind and fails the decode.
CCAPIStillImageQualityAbility CCAPIStillImageQualityAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStillImageQualityAbility");
    return {optional<Texts>(m, "raw"), optional<Texts>(m, "jpeg"), optional<Texts>(m, "heif")};
}
OrderedJSON CCAPIStillImageQualityAbility::encodeJSON() const {
    return CCAPIObjectWriter()
        .putIfPresent("raw", raw)
        .putIfPresent("jpeg", jpeg)
        .putIfPresent("heif", heif)
        .take();
}

// Here "value" has to be an object with a member per format. A plain text value does not fit this
// type and fails it.
CCAPIStillImageQualitySetting CCAPIStillImageQualitySetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIStillImageQualitySetting");
    return {optional<CCAPIStillImageQuality>(m, "value"),
            optional<CCAPIStillImageQualityAbility>(m, "ability")};
}
OrderedJSON CCAPIStillImageQualitySetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

// Both axes are plain integers; exchanging the reads would shift the wrong axis without a compile
// error.
CCAPIWhiteBalanceShift CCAPIWhiteBalanceShift::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWhiteBalanceShift");
    return {optional<Integer>(m, "ba"), optional<Integer>(m, "mg")};
}
OrderedJSON CCAPIWhiteBalanceShift::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("ba", ba).putIfPresent("mg", mg).take();
}

// Each axis carries its own range, so one may have limits while the other has none.
CCAPIWhiteBalanceShiftAbility CCAPIWhiteBalanceShiftAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWhiteBalanceShiftAbility");
    return {optional<CCAPIRangeAbility>(m, "ba"), optional<CCAPIRangeAbility>(m, "mg")};
}
OrderedJSON CCAPIWhiteBalanceShiftAbility::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("ba", ba).putIfPresent("mg", mg).take();
}

// Descends up to three levels: {"value":{"ba":2},"ability":{"ba":{"min":-9,"max":9}}} gives a
// shift of 2 on ba, bounds -9 and 9 with no step, and mg absent in both parts.
CCAPIWhiteBalanceShiftSetting CCAPIWhiteBalanceShiftSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIWhiteBalanceShiftSetting");
    return {optional<CCAPIWhiteBalanceShift>(m, "value"),
            optional<CCAPIWhiteBalanceShiftAbility>(m, "ability")};
}
OrderedJSON CCAPIWhiteBalanceShiftSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

// The two members differ in kind: "speed" is read as text and "level" as an integer.
CCAPIPowerZoomSetting CCAPIPowerZoomSetting::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomSetting");
    return {optional<Text>(m, "speed"), optional<Integer>(m, "level")};
}
OrderedJSON CCAPIPowerZoomSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("speed", speed).putIfPresent("level", level).take();
}

// Mirrors CCAPIPowerZoomSetting member by member: the accepted speeds are a list of texts, while
// the accepted levels are a range.
CCAPIPowerZoomSettingAbility CCAPIPowerZoomSettingAbility::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomSettingAbility");
    return {optional<Texts>(m, "speed"), optional<CCAPIRangeAbility>(m, "level")};
}
OrderedJSON CCAPIPowerZoomSettingAbility::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("speed", speed).putIfPresent("level", level).take();
}

CCAPIPowerZoomSettingValue CCAPIPowerZoomSettingValue::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomSettingValue");
    return {optional<CCAPIPowerZoomSetting>(m, "value"),
            optional<CCAPIPowerZoomSettingAbility>(m, "ability")};
}
OrderedJSON CCAPIPowerZoomSettingValue::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("value", value).putIfPresent("ability", ability).take();
}

CCAPIPowerZoomControl CCAPIPowerZoomControl::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomControl");
    return {optional<Text>(m, "value"), optional<Texts>(m, "ability")};
}

// The JSON names differ from the member names: "recordableshots" lands in stillImage and
// "remainingtime" in movieDuration, by position alone.
CCAPIRecordable CCAPIRecordable::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRecordable");
    return {optional<Integer>(m, "recordableshots"), optional<Integer>(m, "remainingtime")};
}

// The text is kept as received and not checked against "on" and "off".
CCAPIControlStatus CCAPIControlStatus::decodeJSON(const JSONValue& json) {
    return {optional<Text>(RecordCoding::object(json, "CCAPIControlStatus"), "status")};
}

CCAPIFlickerDetectionResult CCAPIFlickerDetectionResult::decodeJSON(const JSONValue& json) {
    return {optional<Text>(RecordCoding::object(json, "CCAPIFlickerDetectionResult"), "result")};
}

// "frequency" and "tv" are read as texts; a bare number there fails the answer.
CCAPIHFFlickerDetectionResult CCAPIHFFlickerDetectionResult::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIHFFlickerDetectionResult");
    return {optional<Text>(m, "result"), optional<Text>(m, "frequency"), optional<Text>(m, "tv")};
}

CCAPIRTPStatus CCAPIRTPStatus::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRTPStatus");
    return {optional<Text>(m, "status"), optional<Text>(m, "ipaddress")};
}

// Written even when false, so a default request becomes {"af":false}.
OrderedJSON CCAPIShutterButton::encodeJSON() const {
    return CCAPIObjectWriter().put("af", af).take();
}

OrderedJSON CCAPIShutterButtonManual::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).put("af", af).take();
}

// The action is written as held, even when it is empty; the caller has to set it.
OrderedJSON CCAPIActionRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).take();
}

// An unset applyResult leaves "apply_result" out, while a set false is written as false, so the
// two make different bodies.
OrderedJSON CCAPIHFFlickerDetectionRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).putIfPresent("apply_result", applyResult).take();
}

// The address is added only when set; otherwise the body holds the action alone.
OrderedJSON CCAPIRTPRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).putIfPresent("ipaddress", ipaddress).take();
}

} // namespace korvane
