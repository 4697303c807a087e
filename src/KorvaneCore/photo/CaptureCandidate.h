#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// One way of writing a photo's capture instant that a caller can compare with what it holds: the
// canonical capture text and the tag of where it came from ("exif", "exif-nosub", "creation").
struct CaptureCandidate {
    std::string tag;
    std::string capturedAt;

    bool operator==(const CaptureCandidate&) const = default;

    // The compact JSON object, "tag" first, then "capturedAt".
    std::string jsonText() const;
    // Throws JSONValue::DecodingError when the text is no object holding both keys as texts.
    static CaptureCandidate fromJSONText(std::string_view text);
};

template <> struct JSONCoder<CaptureCandidate> {
    static JSONValue encode(const CaptureCandidate& value);
    // Both keys must be present and texts; other keys are ignored.
    static CaptureCandidate decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::CaptureCandidate> {
    std::size_t operator()(const korvane::CaptureCandidate& candidate) const noexcept;
};
