#pragma once

#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneCore/json/ValueHash.h"
#include "KorvaneHome/text/RawValues.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// One setting value as the camera sends it. Values are equal only in the same case: texts by
// exact text, numbers numerically (0 equals -0).
class CameraValue {
public:
    enum class Kind { string, number, null };

    static CameraValue string(std::string text) { return CameraValue(std::move(text)); }
    static CameraValue number(double value) { return CameraValue(value); }
    static CameraValue null() { return CameraValue(std::monostate{}); }

    Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
    // The payload when the value is of that case, else nothing.
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&value_); }
    std::optional<double> numberValue() const noexcept {
        if (const auto* number = std::get_if<double>(&value_)) {
            return *number;
        }
        return std::nullopt;
    }

    bool operator==(const CameraValue&) const = default;

private:
    using Storage = std::variant<std::string, double, std::monostate>;
    explicit CameraValue(Storage value)
        : value_(std::move(value)) {}

    Storage value_;
};

// A setting's current value with the values the camera accepts, in the camera's order.
struct CameraSettingSnapshot {
    CameraValue value = CameraValue::null();
    std::vector<CameraValue> ability;

    // A text setting: its value and its accepted texts (none when the camera gave none).
    static CameraSettingSnapshot stringSetting(std::string value,
                                               const std::optional<std::vector<std::string>>& ability);

    bool operator==(const CameraSettingSnapshot&) const = default;
};

// The display text of each value, in order: texts unchanged, numbers as the JSON writer writes
// them, null as "null".
std::vector<std::string> cameraValueTexts(const std::vector<CameraValue>& values);

struct CameraRangeSetting {
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    std::optional<std::int64_t> step;

    bool operator==(const CameraRangeSetting&) const = default;
};

// Remaining capacity.
struct CameraRecordable {
    std::optional<std::int64_t> stillImage;
    std::optional<std::int64_t> movieDuration;

    bool operator==(const CameraRecordable&) const = default;
};

// The formats of the still-image quality setting; the texts are the camera's format keys.
enum class CameraQualityFormat { raw, jpeg, heif };

template <> struct RawValues<CameraQualityFormat> {
    static constexpr std::array cases{
        std::pair{CameraQualityFormat::raw, std::string_view("raw")},
        std::pair{CameraQualityFormat::jpeg, std::string_view("jpeg")},
        std::pair{CameraQualityFormat::heif, std::string_view("heif")},
    };
};

struct CameraStillImageQuality {
    std::map<CameraQualityFormat, std::string> value;
    std::map<CameraQualityFormat, std::vector<std::string>> ability;

    bool operator==(const CameraStillImageQuality&) const = default;
};

struct CameraWhiteBalanceShift {
    CameraRangeSetting ba;
    CameraRangeSetting mg;

    bool operator==(const CameraWhiteBalanceShift&) const = default;
};

// The shooting-settings page.
struct CameraShootingSettingsData {
    std::map<std::string, CameraSettingSnapshot> settings;
    std::optional<CameraRecordable> recordable;
    std::optional<CameraStillImageQuality> stillImageQuality;
    std::optional<CameraWhiteBalanceShift> whiteBalanceShift;

    bool operator==(const CameraShootingSettingsData&) const = default;
};

// The quantities whose increments the camera lets the user choose.
enum class CameraIncrementKind { av, tv, exposure, flashexposure, iso };

template <> struct RawValues<CameraIncrementKind> {
    static constexpr std::array cases{
        std::pair{CameraIncrementKind::av, std::string_view("av")},
        std::pair{CameraIncrementKind::tv, std::string_view("tv")},
        std::pair{CameraIncrementKind::exposure, std::string_view("exposure")},
        std::pair{CameraIncrementKind::flashexposure, std::string_view("flashexposure")},
        std::pair{CameraIncrementKind::iso, std::string_view("iso")},
    };
};

// The camera's read-only endpoint of the kind's increment (after "ccapi/<version>/").
std::string_view endpointPath(CameraIncrementKind kind) noexcept;

// The value of a setting write: a text or a whole number.
class CameraSettingWrite {
public:
    static CameraSettingWrite string(std::string text) { return CameraSettingWrite(std::move(text)); }
    static CameraSettingWrite number(std::int64_t value) { return CameraSettingWrite(value); }

    // The payload when the value is of that case, else nothing.
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&value_); }
    std::optional<std::int64_t> numberValue() const noexcept {
        if (const auto* number = std::get_if<std::int64_t>(&value_)) {
            return *number;
        }
        return std::nullopt;
    }

    bool operator==(const CameraSettingWrite&) const = default;

private:
    using Storage = std::variant<std::string, std::int64_t>;
    explicit CameraSettingWrite(Storage value)
        : value_(std::move(value)) {}

    Storage value_;
};

// The body's function settings, written as texts under "functions/<key>", in the controls
// page's order.
const std::vector<std::string>& cameraFunctionKeys();
// The movie's reel and clip numbers, written as whole numbers under "functions/<key>".
const std::vector<std::string>& cameraFunctionRangeKeys();

// The shooting settings the all-settings answer leaves out, each on an endpoint of its own under
// "shooting/settings/<key>": the ones read with their allowed texts, and the numeric ones read
// with their range.
const std::vector<std::string>& cameraExtraSettingKeys();
const std::vector<std::string>& cameraExtraRangeKeys();
// The movie positions of the mode dial offered while the camera ignores its dial and names none.
const std::vector<std::string>& cameraMovieModeDialFallback();

// Further shooting facts, read on demand.
struct CameraShootingExtrasData {
    std::map<std::string, CameraSettingSnapshot> settings;
    std::map<std::string, CameraRangeSetting> ranges;
    std::map<CameraIncrementKind, std::string> increments;
    std::optional<bool> modeDialOverride;

    bool operator==(const CameraShootingExtrasData&) const = default;
};

// A value of one picture-style parameter as it is written to the camera.
using CameraStyleValue = std::variant<int, std::string>;

// The adjustable parameters of one picture style, in display order: the order is part of the value.
struct CameraPictureStyleDetail {
    struct Param {
        std::string key;
        CameraRangeSetting range;

        bool operator==(const Param&) const = default;
    };
    struct Choice {
        std::string key;
        CameraSettingSnapshot snapshot;

        bool operator==(const Choice&) const = default;
    };

    std::vector<Param> params;
    std::vector<Choice> choices;
    std::optional<CameraSettingSnapshot> base;

    bool operator==(const CameraPictureStyleDetail&) const = default;
};

struct CameraPowerZoomStatus {
    bool attached = false;
    bool ready = false;
    std::string switchPosition;
    bool moving = false;
    std::string location;
    std::string temperature;
    bool locked = false;
    bool atLimit = false;
    bool batteryOk = false;

    bool operator==(const CameraPowerZoomStatus&) const = default;
};

struct CameraPowerZoomSettings {
    std::optional<std::string> speed;
    std::vector<std::string> speeds;
    CameraRangeSetting level;

    bool operator==(const CameraPowerZoomSettings&) const = default;
};

// Each half absent when it was not read.
struct CameraPowerZoomData {
    std::optional<CameraPowerZoomStatus> status;
    std::optional<CameraPowerZoomSettings> settings;

    bool operator==(const CameraPowerZoomData&) const = default;
};

// The owner texts the camera stores with its pictures; the texts are the last segment of the
// camera's registered-name functions.
enum class CameraIdentityField { ownername, author, copyright, nickname };

template <> struct RawValues<CameraIdentityField> {
    static constexpr std::array cases{
        std::pair{CameraIdentityField::ownername, std::string_view("ownername")},
        std::pair{CameraIdentityField::author, std::string_view("author")},
        std::pair{CameraIdentityField::copyright, std::string_view("copyright")},
        std::pair{CameraIdentityField::nickname, std::string_view("nickname")},
    };
};

// The user-settable parts of the camera's file names.
enum class CameraFileNamePart { usersetting1, usersetting2, movieindex, movieuserdefined };

template <> struct RawValues<CameraFileNamePart> {
    static constexpr std::array cases{
        std::pair{CameraFileNamePart::usersetting1, std::string_view("usersetting1")},
        std::pair{CameraFileNamePart::usersetting2, std::string_view("usersetting2")},
        std::pair{CameraFileNamePart::movieindex, std::string_view("movieindex")},
        std::pair{CameraFileNamePart::movieuserdefined, std::string_view("movieuserdefined")},
    };
};

// Whether the whole text is a valid value of the part: capitals, digits and (except in the movie's
// user-defined part) underscores after the first character, exactly the part's length. A line
// feed at the end makes the text invalid like any other character.
bool accepts(CameraFileNamePart part, std::string_view text);
// What the part takes, as the user is told when a text is not one: "4 of A–Z, 0–9, _; not
// starting with _".
std::string_view acceptedText(CameraFileNamePart part) noexcept;

// The camera's endpoint of the part (after "ccapi/<version>/").
std::string_view endpointPath(CameraFileNamePart part) noexcept;

// Which text setting of the controls page a text is for.
class CameraControlText {
public:
    using Target = std::variant<CameraIdentityField, CameraFileNamePart>;

    static CameraControlText identity(CameraIdentityField field) { return CameraControlText(field); }
    static CameraControlText fileName(CameraFileNamePart part) { return CameraControlText(part); }

    // The payload when the target is of that case, else nothing.
    std::optional<CameraIdentityField> identityField() const noexcept;
    std::optional<CameraFileNamePart> fileNamePart() const noexcept;
    const Target& target() const noexcept { return target_; }

    bool operator==(const CameraControlText&) const = default;

private:
    explicit CameraControlText(Target target)
        : target_(target) {}

    Target target_;
};

// The camera information page.
struct CameraInfoData {
    CameraDeviceSummary device;
    std::optional<std::string> batteryLevel;
    std::optional<std::string> batteryKind;
    std::optional<std::string> batteryQuality;
    std::optional<std::string> temperatureStatus;
    std::vector<CameraStorageSummary> storages;
    std::optional<CameraRecordable> recordable;
    std::optional<std::string> dateTime;
    std::optional<bool> lensMounted;
    std::optional<std::string> recordingStorage;
    std::optional<std::string> recordingDirectory;
    std::optional<CameraPowerZoomStatus> powerZoom;

    bool operator==(const CameraInfoData&) const = default;
};

// The camera controls page.
struct CameraControlsData {
    std::optional<CameraSettingSnapshot> ownerName;
    std::optional<CameraSettingSnapshot> author;
    std::optional<CameraSettingSnapshot> copyright;
    std::optional<CameraSettingSnapshot> nickname;
    std::optional<std::string> dateTime;
    std::map<std::string, CameraSettingSnapshot> functions;
    std::map<std::string, CameraRangeSetting> functionRanges;
    std::map<CameraFileNamePart, std::string> fileNameParts;
    bool canCreateDirectory = false;
    std::vector<CameraStorageSummary> storages;

    bool operator==(const CameraControlsData&) const = default;
};

// A step of the shutter speed set against high-frequency flicker; the texts are the camera's.
enum class CameraHfFlickerNudge { decrementLarge, decrementSmall, incrementSmall, incrementLarge };

template <> struct RawValues<CameraHfFlickerNudge> {
    static constexpr std::array cases{
        std::pair{CameraHfFlickerNudge::decrementLarge, std::string_view("decrement_large")},
        std::pair{CameraHfFlickerNudge::decrementSmall, std::string_view("decrement_small")},
        std::pair{CameraHfFlickerNudge::incrementSmall, std::string_view("increment_small")},
        std::pair{CameraHfFlickerNudge::incrementLarge, std::string_view("increment_large")},
    };
};

// What the camera's scan for high-frequency flicker reported: its verdict (as `flickerResult`
// reads it), the frequency and the shutter speed it found, each absent when left out.
struct CameraHFFlickerReading {
    std::optional<bool> result;
    std::optional<std::string> frequency;
    std::optional<std::string> tv;

    bool operator==(const CameraHFFlickerReading&) const = default;
};

// The camera's flicker verdict: "ok" is true and "ng" false, exactly as written; any other word,
// or none, gives no verdict.
std::optional<bool> flickerResult(const std::optional<std::string>& word);

} // namespace korvane

template <> struct std::hash<korvane::CameraValue> {
    std::size_t operator()(const korvane::CameraValue& value) const {
        switch (value.kind()) {
        case korvane::CameraValue::Kind::string:
            return korvane::hashValues(value.kind(), *value.stringValue());
        case korvane::CameraValue::Kind::number: {
            // -0 equals 0, so both hash as 0.
            const double number = *value.numberValue();
            return korvane::hashValues(value.kind(), number == 0 ? 0.0 : number);
        }
        case korvane::CameraValue::Kind::null:
            break;
        }
        return korvane::hashValues(value.kind());
    }
};
