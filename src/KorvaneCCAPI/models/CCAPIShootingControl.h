/*
 * Declares the records exchanged with the camera for its shooting controls. Settings pair a
 * current "value" with an "ability" that says what is accepted, and each of those parts may itself
 * be a nested record. Types that can be sent back have both decodeJSON and encodeJSON, pure
 * answers have only the decoder, and the request bodies at the end have only the encoder. The
 * decoders build these structs by position, so reordering members here means reordering the reads
 * in the source file too. Equality compares member by member, and an absent member differs from a
 * present zero or empty one.
 */
#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The shooting controls and the settings whose value is not one text. Every member of an
// answer is optional: missing or null is absent, a present member of another kind fails the
// whole answer.

// A number's allowed values; each bound may come alone.
struct CCAPIRangeAbility {
    // Absent means the camera gave no lower bound; read it as unknown, not as 0.
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    // May be missing while both bounds are there, so check it before stepping through the range.
    std::optional<std::int64_t> step;

    static CCAPIRangeAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRangeAbility&) const = default;
};

// A numeric setting with its range (a colour temperature, a recording level, a compression).
struct CCAPIRangeSetting {
    // Can be absent while the range is present, and the other way round; test each on its own.
    std::optional<std::int64_t> value;
    std::optional<CCAPIRangeAbility> ability;

    static CCAPIRangeSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRangeSetting&) const = default;
};

// The zoom position with its range.
struct CCAPIZoomControl {
    std::optional<std::int64_t> value;
    std::optional<CCAPIRangeAbility> ability;

    static CCAPIZoomControl decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIZoomControl&) const = default;
};

// One quality text per file format. Formats are independent, so several may be set at once, and an
// absent one is left out when encoding.
struct CCAPIStillImageQuality {
    std::optional<std::string> raw;
    std::optional<std::string> jpeg;
    std::optional<std::string> heif;

    static CCAPIStillImageQuality decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStillImageQuality&) const = default;
};

// The accepted texts for each format of CCAPIStillImageQuality. An empty list means the format was
// sent with no choices; an absent one means it was not sent.
struct CCAPIStillImageQualityAbility {
    std::optional<std::vector<std::string>> raw;
    std::optional<std::vector<std::string>> jpeg;
    std::optional<std::vector<std::string>> heif;

    static CCAPIStillImageQualityAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStillImageQualityAbility&) const = default;
};

// Joins the chosen qualities with the accepted ones; look up a format under the same member name
// in both parts.
struct CCAPIStillImageQualitySetting {
    std::optional<CCAPIStillImageQuality> value;
    std::optional<CCAPIStillImageQualityAbility> ability;

    static CCAPIStillImageQualitySetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStillImageQualitySetting&) const = default;
};

// The white-balance shift on the blue–amber ("ba") and magenta–green ("mg") axes.
struct CCAPIWhiteBalanceShift {
    // Signed, so zero is a real position on the axis and differs from an absent shift.
    std::optional<std::int64_t> ba;
    std::optional<std::int64_t> mg;

    static CCAPIWhiteBalanceShift decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWhiteBalanceShift&) const = default;
};

// Holds a separate range for each axis, so check a shift on ba against ba's bounds and not mg's.
struct CCAPIWhiteBalanceShiftAbility {
    std::optional<CCAPIRangeAbility> ba;
    std::optional<CCAPIRangeAbility> mg;

    static CCAPIWhiteBalanceShiftAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWhiteBalanceShiftAbility&) const = default;
};

// Value and ability use the same two axis names but different kinds: integers in the first, ranges
// in the second.
struct CCAPIWhiteBalanceShiftSetting {
    std::optional<CCAPIWhiteBalanceShift> value;
    std::optional<CCAPIWhiteBalanceShiftAbility> ability;

    static CCAPIWhiteBalanceShiftSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWhiteBalanceShiftSetting&) const = default;
};

// A text speed together with a numeric level; either may come without the other.
struct CCAPIPowerZoomSetting {
    std::optional<std::string> speed;
    std::optional<std::int64_t> level;

    static CCAPIPowerZoomSetting decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomSetting&) const = default;
};

// The limits for CCAPIPowerZoomSetting: speed is picked from a list, level from a range.
struct CCAPIPowerZoomSettingAbility {
    std::optional<std::vector<std::string>> speed;
    std::optional<CCAPIRangeAbility> level;

    static CCAPIPowerZoomSettingAbility decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomSettingAbility&) const = default;
};

// The complete answer for the setting. Its value is a record of speed and level, unlike
// CCAPIPowerZoomControl, whose value is one text.
struct CCAPIPowerZoomSettingValue {
    std::optional<CCAPIPowerZoomSetting> value;
    std::optional<CCAPIPowerZoomSettingAbility> ability;

    static CCAPIPowerZoomSettingValue decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomSettingValue&) const = default;
};

// The power-zoom drive's value and the values it accepts.
struct CCAPIPowerZoomControl {
    std::optional<std::string> value;
    std::optional<std::vector<std::string>> ability;

    static CCAPIPowerZoomControl decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIPowerZoomControl&) const = default;
};

// Shots and movie time left: "recordableshots" and "remainingtime".
struct CCAPIRecordable {
    // Filled from "recordableshots". An absent count is not the same as 0 shots left.
    std::optional<std::int64_t> stillImage;
    // Filled from "remainingtime" and kept as the integer the camera sent, with no unit
    // conversion.
    std::optional<std::int64_t> movieDuration;

    static CCAPIRecordable decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIRecordable&) const = default;
};

// A two-state control, "on" or "off".
struct CCAPIControlStatus {
    // Other words than these two are kept as well, so compare with the expected text and treat
    // absence as its own case.
    std::optional<std::string> status;

    static CCAPIControlStatus decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIControlStatus&) const = default;
};

// Carries the outcome as plain text; it is absent when the answer has no "result" or a null one.
struct CCAPIFlickerDetectionResult {
    std::optional<std::string> result;

    static CCAPIFlickerDetectionResult decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIFlickerDetectionResult&) const = default;
};

// Adds frequency and tv to the outcome. All three are texts, so a caller that needs a number must
// parse it.
struct CCAPIHFFlickerDetectionResult {
    std::optional<std::string> result;
    std::optional<std::string> frequency;
    std::optional<std::string> tv;

    static CCAPIHFFlickerDetectionResult decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIHFFlickerDetectionResult&) const = default;
};

// The stream state with an address; the address may be absent even when a status is present, so do
// not derive one from the other.
struct CCAPIRTPStatus {
    std::optional<std::string> status;
    std::optional<std::string> ipaddress;

    static CCAPIRTPStatus decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIRTPStatus&) const = default;
};

// Request bodies, only ever sent.

struct CCAPIShutterButton {
    // Off unless the caller asks for it, and sent in both cases.
    bool af = false;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIShutterButton&) const = default;
};

// Needs an action as well as af, and both are written in each body. A default-constructed one has
// an empty action, so set it before encoding.
struct CCAPIShutterButtonManual {
    std::string action;
    bool af = false;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIShutterButtonManual&) const = default;
};

// The general body for controls that take one action word and nothing else.
struct CCAPIActionRequest {
    std::string action;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIActionRequest&) const = default;
};

// The optional flag has three states: unset, false and true. Unset keeps "apply_result" out of the
// body.
struct CCAPIHFFlickerDetectionRequest {
    std::string action;
    std::optional<bool> applyResult;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIHFFlickerDetectionRequest&) const = default;
};

// The address is optional so that an action that needs none can be sent without it.
struct CCAPIRTPRequest {
    std::string action;
    std::optional<std::string> ipaddress;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRTPRequest&) const = default;
};

} // namespace korvane
