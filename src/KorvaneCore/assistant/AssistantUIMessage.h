#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantMessagePart.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What the service reports about a reply. Each member is read by itself: one that is missing or
// unreadable is absent and never spoils the others.
struct AssistantMessageMetadata {
    std::optional<std::string> chatId;
    std::optional<std::string> model;
    std::optional<std::int64_t> creditsRemaining;
    std::optional<double> createdAt; // milliseconds since 1970-01-01 00:00 UTC
    std::optional<std::string> mode; // as received, never checked

    // None for anything but an object. Never throws.
    static std::optional<AssistantMessageMetadata> fromJSON(const JSONValue& value);
    // Field by field, the newer value where it has one: a later event never clears a field.
    AssistantMessageMetadata merging(const AssistantMessageMetadata& newer) const;
    std::optional<std::chrono::system_clock::time_point> createdDate() const;

    bool operator==(const AssistantMessageMetadata&) const = default;
};

template <> struct JSONCoder<AssistantMessageMetadata> {
    static JSONValue encode(const AssistantMessageMetadata& metadata);
    static AssistantMessageMetadata decode(const JSONValue& value);
};

// One message of a conversation. Its JSON form is both what the service stores for a chat and
// what a turn sends.
struct AssistantUIMessage {
    enum class Role { user, assistant, system };
    static std::string_view rawValue(Role role) noexcept;
    static std::optional<Role> roleFromRawValue(std::string_view rawValue) noexcept;

    std::string id;
    Role role = Role::user;
    std::vector<AssistantMessagePart> parts;
    std::optional<AssistantMessageMetadata> metadata;

    // None unless the value is an object with a text "id" and a known "role"; unreadable parts are
    // left out and unreadable metadata is absent. Never throws.
    static std::optional<AssistantUIMessage> fromJSON(const JSONValue& value);
    // Always an object; never fails.
    JSONValue json() const;

    // The messages of a stored chat's text: every readable message in order, and an empty list for
    // a text that is not a JSON array. Never throws.
    static std::vector<AssistantUIMessage> decodeList(std::string_view messagesJSON);

    // The user message of an ordinary turn: the files, then the first six distinct references,
    // then the text, always last and also when empty. Never fails.
    static AssistantUIMessage user(std::string id, std::string text,
                                   const std::vector<AssistantContextRefData>& references,
                                   const std::vector<AssistantFilePart>& files);

    // The text parts' texts joined by a blank line.
    std::string text() const;
    std::vector<AssistantFilePart> fileParts() const;
    std::vector<AssistantContextRefData> contextRefs() const;
    bool isPlanMessage() const;
    // A non-empty text or reasoning, or a tool call: what keeps a reply that ended early.
    bool hasContent() const;

    bool operator==(const AssistantUIMessage&) const = default;
};

// Reading fails with "Malformed UIMessage" for a value `fromJSON` refuses.
template <> struct JSONCoder<AssistantUIMessage> {
    static JSONValue encode(const AssistantUIMessage& message) { return message.json(); }
    static AssistantUIMessage decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantMessageMetadata> {
    std::size_t operator()(const korvane::AssistantMessageMetadata& v) const {
        return korvane::hashValues(v.chatId, v.model, v.creditsRemaining, v.createdAt, v.mode);
    }
};
template <> struct std::hash<korvane::AssistantUIMessage> {
    std::size_t operator()(const korvane::AssistantUIMessage& v) const {
        return korvane::hashValues(v.id, korvane::AssistantUIMessage::rawValue(v.role), v.parts, v.metadata);
    }
};
