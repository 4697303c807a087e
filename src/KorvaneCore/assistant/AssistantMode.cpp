/*
 * Converts the mode to and from its text with two degrees of tolerance: reading the preference
 * store turns unknown text into `edit`, while JSON decoding throws for it.
 */
#include "KorvaneCore/assistant/AssistantMode.h"

#include "Defaults/PreferenceStore.h"

#include <string>

namespace korvane {

const std::array<AssistantMode, 2> AssistantMode::allCases = {AssistantMode(Case::plan),
                                                              AssistantMode(Case::edit)};

std::optional<AssistantMode> AssistantMode::fromRawValue(std::string_view rawValue) noexcept {
    if (rawValue == "plan") {
        return AssistantMode(Case::plan);
    }
    if (rawValue == "edit") {
        return AssistantMode(Case::edit);
    }
    return std::nullopt;
}

AssistantMode AssistantMode::stored(const PreferenceStore& defaults) {
    const auto value = defaults.stringValue(defaultsKey);
    // The comparison is exact, so a stored "Plan" also yields `edit`.
    return value && *value == "plan" ? Case::plan : Case::edit;
}

std::string_view AssistantMode::rawValue() const noexcept {
    // These spellings must match `fromRawValue`, or an encoded mode would no longer decode.
    return case_ == Case::plan ? "plan" : "edit";
}

JSONValue JSONCoder<AssistantMode>::encode(AssistantMode mode) {
    return mode.rawValue();
}

AssistantMode JSONCoder<AssistantMode>::decode(const JSONValue& value) {
    const std::string* text = value.stringValue();
    if (!text) {
        throw JSONValue::DecodingError("Expected to decode String");
    }
    // A string that matches no mode reaches the last throw, whose message quotes it.
    if (auto mode = AssistantMode::fromRawValue(*text)) {
        return *mode;
    }
    throw JSONValue::DecodingError("Cannot initialize AssistantMode from invalid String value " + *text);
}

} // namespace korvane
