/*
 * Decodes the camera's whole settings answer in two passes over one key view. The first pass reads
 * the members with fixed names into their own fields; the second walks the collected keys and
 * sorts those with a variable style or compression name into maps. Both use lenient reads, so one
 * odd member costs only its own field or entry. The keys must be stored before the second pass,
 * which iterates over them.
 */
#include "KorvaneCCAPI/models/CCAPIShootingSettings.h"

#include <string_view>

namespace korvane {

CCAPIShootingSettings CCAPIShootingSettings::decodeJSON(const JSONValue& json) {
    CCAPIAnyKeyView view(json, "CCAPIShootingSettings");
    CCAPIShootingSettings s;
    s.keys = view.keys();
    s.shootingMode = view.lenient<Setting>("shootingmode");
    s.shootingModeDial = view.lenient<Setting>("shootingmodedial");
    s.shootingModeDialMovie = view.lenient<Setting>("shootingmodedial_movie");
    s.av = view.lenient<Setting>("av");
    s.tv = view.lenient<Setting>("tv");
    s.iso = view.lenient<Setting>("iso");
    s.exposure = view.lenient<Setting>("exposure");
    s.wb = view.lenient<Setting>("wb");
    s.colorTemperature = view.lenient<CCAPIRangeSetting>("colortemperature");
    s.afOperation = view.lenient<Setting>("afoperation");
    s.afMethod = view.lenient<Setting>("afmethod");
    // The same member is read twice because it comes in two shapes. An object "value" with a text
    // per format fits this read; a single text "value" fails it and fits the legacy read below, so
    // at most one of the two fields is filled.
    s.stillImageQualitySetting = view.lenient<CCAPIStillImageQualitySetting>("stillimagequality");
    s.legacyStillImageQuality = view.lenient<Setting>("stillimagequality");
    s.stillImageAspectRatio = view.lenient<Setting>("stillimageaspectratio");
    s.flash = view.lenient<Setting>("flash");
    s.metering = view.lenient<Setting>("metering");
    s.drive = view.lenient<Setting>("drive");
    s.aeb = view.lenient<Setting>("aeb");
    s.wbShift = view.lenient<CCAPIWhiteBalanceShiftSetting>("wbshift");
    s.wbBracket = view.lenient<Setting>("wbbracket");
    s.colorSpace = view.lenient<Setting>("colorspace");
    s.pictureStyle = view.lenient<Setting>("picturestyle");
    s.movieQuality = view.lenient<Setting>("moviequality");
    s.soundRecording = view.lenient<Setting>("soundrecording");
    s.soundRecordingLevel = view.lenient<CCAPIRangeSetting>("soundrecording_level");
    s.soundRecordingWindFilter = view.lenient<Setting>("soundrecording_windfilter");
    s.soundRecordingAttenuator = view.lenient<Setting>("soundrecording_attenuator");
    s.trackingSetting = view.lenient<Setting>("trackingsetting");
    s.shutterMode = view.lenient<Setting>("shuttermode");
    s.hdr = view.lenient<Setting>("hdr");
    s.antiFlickerShoot = view.lenient<Setting>("antiflickershoot");
    s.hfAntiFlickerShoot = view.lenient<Setting>("hfantiflickershoot");
    s.hfFlickerTv = view.lenient<Setting>("hfflickertv");
    s.highFrameRate = view.lenient<Setting>("highframerate");
    s.movieCropping = view.lenient<Setting>("moviecropping");

    // The trailing underscore keeps the plain "picturestyle" member, already read above, out of
    // the loop's matches.
    constexpr std::string_view styles = "picturestyle_";
    constexpr std::string_view base = "_basepicturestyle";
    constexpr std::string_view compression = "stillimagecompression_";
    for (const auto& key : s.keys) {
        std::string_view name(key);
        // Must come before the plain prefix test: a base key also starts with "picturestyle_" and
        // would otherwise be read as a style detail.
        if (name.starts_with(styles) && name.ends_with(base)) {
            auto rest = name.substr(styles.size());
            // For "picturestyle_standard_basepicturestyle" the rest has 25 characters; dropping
            // the 17 of the suffix leaves "standard". In "picturestyle_basepicturestyle" prefix
            // and suffix share the underscore, so the rest has only 16; the size test then gives
            // an empty name instead of letting 16 - 17 wrap around.
            auto styleName =
                rest.size() >= base.size() ? rest.substr(0, rest.size() - base.size()) : std::string_view();
            // A member that does not fit adds no entry, though its key stays in keys.
            if (auto setting = view.lenient<Setting>(key)) {
                s.pictureStyleBases.insert_or_assign(std::string(styleName), std::move(*setting));
            }
        } else if (name.starts_with(styles)) {
            if (auto detail = view.lenient<CCAPIPictureStyleDetail>(key)) {
                s.pictureStyleDetails.insert_or_assign(std::string(name.substr(styles.size())),
                                                       std::move(*detail));
            }
        } else if (name.starts_with(compression)) {
            // The map key is what follows the prefix, so "stillimagecompression_jpeg" is stored
            // under "jpeg".
            if (auto range = view.lenient<CCAPIRangeSetting>(key)) {
                s.stillImageCompression.insert_or_assign(std::string(name.substr(compression.size())),
                                                         std::move(*range));
            }
        }
    }
    return s;
}

} // namespace korvane
