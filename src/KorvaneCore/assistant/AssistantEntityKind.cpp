/*
 * Maps each entity kind to its word and back, with rawValue as the one place the words are
 * spelled. Text lookup compares against those words, and the JSON readers build on that lookup,
 * turning a miss into an exception.
 */
#include "KorvaneCore/assistant/AssistantEntityKind.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"

namespace korvane {

std::string_view rawValue(AssistantEntityKind kind) noexcept {
    switch (kind) {
    case AssistantEntityKind::photo:
        return "photo";
    case AssistantEntityKind::album:
        return "album";
    case AssistantEntityKind::place:
        return "place";
    case AssistantEntityKind::dream:
        return "dream";
    case AssistantEntityKind::person:
        return "person";
    case AssistantEntityKind::generatedImage:
        return "generatedImage";
    case AssistantEntityKind::video:
        return "video";
    case AssistantEntityKind::article:
        return "article";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "photo";
}

std::optional<AssistantEntityKind> assistantEntityKind(std::string_view text) noexcept {
    // Scans the shared array, so a new kind must be added there as well as to the switch, or its
    // word will not be recognised.
    for (auto kind : allAssistantEntityKinds) {
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

AssistantEntityKind JSONCoder<AssistantEntityKind>::decode(const JSONValue& value) {
    const std::string* text = value.stringValue();
    if (!text) {
        throw AssistantDecodingError({}, "Expected an entity kind as a string");
    }
    if (auto kind = assistantEntityKind(*text)) {
        return *kind;
    }
    throw AssistantDecodingError({}, "Unknown entity kind " + *text);
}

AssistantEntityKind decodeEntityKindMember(const JSONValue::Object& members) {
    auto word = members.find("kind");
    if (word == members.end()) {
        throw AssistantDecodingError("kind", "No value associated with key \"kind\"");
    }
    if (word->second.isNull()) {
        throw AssistantDecodingError("kind", "Expected an entity kind but found null");
    }
    // The decoder reports its errors with an empty key; rethrowing keeps the message and names
    // "kind" as the place.
    try {
        return JSONCoder<AssistantEntityKind>::decode(word->second);
    } catch (const AssistantDecodingError& error) {
        throw AssistantDecodingError("kind", error.message());
    }
}

} // namespace korvane
