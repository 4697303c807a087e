#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The eight kinds of item of the user's library the assistant can point at, each with the word
// the service writes for it.
enum class AssistantEntityKind { photo, album, place, dream, person, generatedImage, video, article };

inline constexpr std::array<AssistantEntityKind, 8> allAssistantEntityKinds{
    AssistantEntityKind::photo, AssistantEntityKind::album,  AssistantEntityKind::place,
    AssistantEntityKind::dream, AssistantEntityKind::person, AssistantEntityKind::generatedImage,
    AssistantEntityKind::video, AssistantEntityKind::article};

std::string_view rawValue(AssistantEntityKind kind) noexcept;
// The kind whose word is exactly the text (letter case counts); none otherwise.
std::optional<AssistantEntityKind> assistantEntityKind(std::string_view rawValue) noexcept;

// The member "kind" of a record: required, and one of the eight words. Throws
// AssistantDecodingError at that key.
AssistantEntityKind decodeEntityKindMember(const JSONValue::Object& members);

template <> struct JSONCoder<AssistantEntityKind> {
    static JSONValue encode(AssistantEntityKind kind) { return rawValue(kind); }
    // Throws AssistantDecodingError for anything but one of the eight words.
    static AssistantEntityKind decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantEntityKind> {
    std::size_t operator()(korvane::AssistantEntityKind kind) const noexcept {
        return std::hash<std::string_view>{}(korvane::rawValue(kind));
    }
};
