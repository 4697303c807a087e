/*
 * Holds the fixed vocabulary of camera settings: which keys are asked for, which endpoint path
 * belongs to an enum value, and what a file name part may contain. The key lists are function
 * statics, built on first use and returned by reference, so callers may keep pointers to them.
 * Small conversions between camera values, texts and optionals complete it.
 */
#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include "KorvaneHome/json/OrderedJSON.h"
#include "Text/Regex.h"

namespace korvane {

CameraSettingSnapshot
CameraSettingSnapshot::stringSetting(std::string value,
                                     const std::optional<std::vector<std::string>>& ability) {
    CameraSettingSnapshot snapshot{CameraValue::string(std::move(value)), {}};
    // A missing list and an empty one both leave the ability empty.
    if (ability) {
        snapshot.ability.reserve(ability->size());
        for (const auto& text : *ability) {
            snapshot.ability.push_back(CameraValue::string(text));
        }
    }
    return snapshot;
}

// Gives one text per value in the same order, so an index into the result also fits the input. A
// null value becomes the word "null", which then looks the same as a string of that content.
std::vector<std::string> cameraValueTexts(const std::vector<CameraValue>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const auto& value : values) {
        switch (value.kind()) {
        case CameraValue::Kind::string:
            // The dereference relies on kind() having said that the value holds a string; the
            // number case below does the same.
            texts.push_back(*value.stringValue());
            break;
        case CameraValue::Kind::number:
            texts.push_back(OrderedJSON::formatNumber(*value.numberValue()));
            break;
        case CameraValue::Kind::null:
            texts.emplace_back("null");
            break;
        }
    }
    return texts;
}

std::string_view endpointPath(CameraIncrementKind kind) noexcept {
    switch (kind) {
    case CameraIncrementKind::av:
        return "customfunction/exposureincrements/av";
    case CameraIncrementKind::tv:
        return "customfunction/exposureincrements/tv";
    case CameraIncrementKind::exposure:
        return "customfunction/exposureincrements/exposure";
    case CameraIncrementKind::flashexposure:
        return "customfunction/exposureincrements/flashexposure";
    case CameraIncrementKind::iso:
        return "customfunction/isoincrements";
    }
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new enumerator has no case.
    return {};
}

// Written without the leading "functions/", which the controls reads add: "beep" is asked for as
// "functions/beep".
const std::vector<std::string>& cameraFunctionKeys() {
    static const std::vector<std::string> keys{
        "beep",
        "autopoweroff",
        "displayoff",
        "screendimmer",
        "viewfinderoff",
        "fanmode",
        "fanspeed",
        "recordfunctions/separate",
        "recordfunctions/stillimage",
        "recordfunctions/movie",
        "cardselection/stillimage",
        "cardselection/movie",
        "directory/directoryselection",
        "filename/stills/filename",
    };
    return keys;
}

// Being listed here also selects the numeric read in the controls page. A key belongs in one of
// the two lists only; in both it would be asked for and read twice.
const std::vector<std::string>& cameraFunctionRangeKeys() {
    static const std::vector<std::string> keys{"filename/movies/reelnum", "filename/movies/clipnum"};
    return keys;
}

const std::vector<std::string>& cameraExtraSettingKeys() {
    // The lambda runs once, when the static is initialised. It adds 3 settings times 3 inputs to
    // the 7 written out, which makes 16 keys, the first added one being
    // "soundrecording/mode/intmic".
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> made{
            "focusbracketing",
            "focusbracketing/exposuresmoothing",
            "focusbracketing/depthcomposite",
            "focusbracketing/cropdepthcomp",
            "movieformat",
            "moviequality/framerate",
            "shootingmodedial/movie",
        };
        for (const char* setting : {"mode", "windfilter", "attenuator"}) {
            for (const char* input : {"intmic", "extmic", "acc"}) {
                made.push_back(std::string("soundrecording/") + setting + "/" + input);
            }
        }
        return made;
    }();
    return keys;
}

const std::vector<std::string>& cameraExtraRangeKeys() {
    static const std::vector<std::string> keys{
        "focusbracketing/numberofshots",
        "focusbracketing/focusincrement",
        "focusbracketing/flashinterval",
        "colortemperature2",
        "colortemperature3",
        "colortemperature4",
        "soundrecording/level/intmic",
        "soundrecording/level/extmic",
        "soundrecording/level/acc",
    };
    return keys;
}

const std::vector<std::string>& cameraMovieModeDialFallback() {
    static const std::vector<std::string> positions{"auto", "video_blog", "manual", "hdr"};
    return positions;
}

// The anchors at both ends make search match the whole text. For usersetting1 "IMG_" passes, while
// "_IMG" fails on its first character, "IMG" on its length and "img_" on its lower case.
bool accepts(CameraFileNamePart part, std::string_view text) {
    // "\z" rather than "$": "$" would also match before a final line feed, and a name part
    // ending in one is not a valid part.
    static const Text::Regex userSetting1("^[A-Z0-9][A-Z0-9_]{3}\\z");
    static const Text::Regex userSetting2("^[A-Z0-9][A-Z0-9_]{2}\\z");
    static const Text::Regex movieIndex("^[A-Z0-9][A-Z0-9_]\\z");
    // Unlike the other three, this part takes no underscore anywhere: "AB123" passes, "AB_12" does
    // not.
    static const Text::Regex movieUserDefined("^[A-Z0-9]{5}\\z");
    switch (part) {
    case CameraFileNamePart::usersetting1:
        return userSetting1.search(text);
    case CameraFileNamePart::usersetting2:
        return userSetting2.search(text);
    case CameraFileNamePart::movieindex:
        return movieIndex.search(text);
    case CameraFileNamePart::movieuserdefined:
        return movieUserDefined.search(text);
    }
    return false;
}

// The wording must be kept in step with the patterns in accepts. The counts include the first
// character, so the pattern's one plus {3} reads as 4 here.
std::string_view acceptedText(CameraFileNamePart part) noexcept {
    switch (part) {
    case CameraFileNamePart::usersetting1:
        return "4 of A\u2013Z, 0\u20139, _; not starting with _";
    case CameraFileNamePart::usersetting2:
        return "3 of A\u2013Z, 0\u20139, _; not starting with _";
    case CameraFileNamePart::movieindex:
        return "2 of A\u2013Z, 0\u20139, _; not starting with _";
    case CameraFileNamePart::movieuserdefined:
        return "5 of A\u2013Z, 0\u20139";
    }
    return {};
}

// These are whole paths including "functions/", ready to be asked for as they are. The movie index
// ends in "index", not in the enumerator's name.
std::string_view endpointPath(CameraFileNamePart part) noexcept {
    switch (part) {
    case CameraFileNamePart::usersetting1:
        return "functions/filename/stills/usersetting1";
    case CameraFileNamePart::usersetting2:
        return "functions/filename/stills/usersetting2";
    case CameraFileNamePart::movieindex:
        return "functions/filename/movies/index";
    case CameraFileNamePart::movieuserdefined:
        return "functions/filename/movies/userdefined";
    }
    return {};
}

// get_if gives null when the target holds another alternative, so asking for the wrong kind
// returns none instead of throwing.
std::optional<CameraIdentityField> CameraControlText::identityField() const noexcept {
    if (const auto* field = std::get_if<CameraIdentityField>(&target_)) {
        return *field;
    }
    return std::nullopt;
}

std::optional<CameraFileNamePart> CameraControlText::fileNamePart() const noexcept {
    if (const auto* part = std::get_if<CameraFileNamePart>(&target_)) {
        return *part;
    }
    return std::nullopt;
}

// An absent word equals neither literal and so ends as none. The comparison is exact: "ok" gives
// true, "ng" false, and "OK" none.
std::optional<bool> flickerResult(const std::optional<std::string>& word) {
    if (word == "ok") {
        return true;
    }
    if (word == "ng") {
        return false;
    }
    return std::nullopt;
}

} // namespace korvane
