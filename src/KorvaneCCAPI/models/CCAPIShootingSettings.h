#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIPictureStyleDetail.h"
#include "KorvaneCCAPI/models/CCAPIRangeSetting.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIStillImageQualitySetting.h"
#include "KorvaneCCAPI/models/CCAPIWhiteBalanceShiftSetting.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvane {

// The camera's whole shooting-settings answer in one record. Read leniently throughout: a
// member that does not fit leaves only its own field or map entry empty, and `keys` names every
// member of the answer. Only ever read.
struct CCAPIShootingSettings {
    using Setting = CCAPISettingValue<std::string>;

    std::optional<Setting> shootingMode;
    std::optional<Setting> shootingModeDial;
    std::optional<Setting> shootingModeDialMovie;
    std::optional<Setting> av;
    std::optional<Setting> tv;
    std::optional<Setting> iso;
    std::optional<Setting> exposure;
    std::optional<Setting> wb;
    std::optional<CCAPIRangeSetting> colorTemperature;
    std::optional<Setting> afOperation;
    std::optional<Setting> afMethod;
    // "stillimagequality" with a value per format.
    std::optional<CCAPIStillImageQualitySetting> stillImageQualitySetting;
    std::optional<Setting> stillImageAspectRatio;
    std::optional<Setting> flash;
    std::optional<Setting> metering;
    std::optional<Setting> drive;
    std::optional<Setting> aeb;
    std::optional<CCAPIWhiteBalanceShiftSetting> wbShift;
    std::optional<Setting> wbBracket;
    std::optional<Setting> colorSpace;
    std::optional<Setting> pictureStyle;
    // By style name: "picturestyle_" + name.
    std::map<std::string, CCAPIPictureStyleDetail> pictureStyleDetails;
    // By style name: "picturestyle_" + name + "_basepicturestyle".
    std::map<std::string, Setting> pictureStyleBases;
    std::optional<Setting> movieQuality;
    std::optional<Setting> soundRecording;
    std::optional<CCAPIRangeSetting> soundRecordingLevel;
    std::optional<Setting> soundRecordingWindFilter;
    std::optional<Setting> soundRecordingAttenuator;
    std::optional<Setting> trackingSetting;
    std::optional<Setting> shutterMode;
    // By name: "stillimagecompression_" + name.
    std::map<std::string, CCAPIRangeSetting> stillImageCompression;
    std::optional<Setting> hdr;
    std::optional<Setting> antiFlickerShoot;
    std::optional<Setting> hfAntiFlickerShoot;
    std::optional<Setting> hfFlickerTv;
    std::optional<Setting> highFrameRate;
    std::optional<Setting> movieCropping;
    std::set<std::string> keys;
    // "stillimagequality" as one text value.
    std::optional<Setting> legacyStillImageQuality;

    // Fails only when the value is not an object.
    static CCAPIShootingSettings decodeJSON(const JSONValue& json);

    bool operator==(const CCAPIShootingSettings&) const = default;
};

} // namespace korvane
