/*
 * Converts conversation messages and their metadata between JSON and structs, and answers
 * questions about a message's parts. Reading is strict about identity and lenient about the rest:
 * a message without a text id and a known role is refused, while a bad part is skipped.
 * AssistantUIMessage::fromJSON holds these rules; decodeList applies it to each element and drops
 * the refusals, and the coder turns a refusal into an exception. Metadata is read and written
 * through one field table, so both directions share the same keys.
 */
#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/assistant/LenientFields.h"
#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/RecordCoding.h"

#include <array>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

// roleFromRawValue searches this list, so a role added to the enum must be added here too.
// Otherwise messages with that role could be written but not read back.
constexpr std::array<AssistantUIMessage::Role, 3> allRoles{
    AssistantUIMessage::Role::user, AssistantUIMessage::Role::assistant, AssistantUIMessage::Role::system};

} // namespace

std::optional<AssistantMessageMetadata> AssistantMessageMetadata::fromJSON(const JSONValue& value) {
    if (!value.objectValue()) {
        return std::nullopt;
    }
    try {
        return decoded<AssistantMessageMetadata>(value);
    } catch (const JSONValue::DecodingError&) {
        return std::nullopt;
    }
}

AssistantMessageMetadata AssistantMessageMetadata::merging(const AssistantMessageMetadata& newer) const {
    // Only presence is tested, so a newer zero or empty text still replaces the older value.
    // Merging {model "a", creditsRemaining 10} with a newer {creditsRemaining 0} gives model "a"
    // and 0 credits. The values must stay in the order the struct declares them: chatId and model
    // have the same type, so swapping them would still compile.
    return {newer.chatId ? newer.chatId : chatId, newer.model ? newer.model : model,
            newer.creditsRemaining ? newer.creditsRemaining : creditsRemaining,
            newer.createdAt ? newer.createdAt : createdAt, newer.mode ? newer.mode : mode};
}

std::optional<std::chrono::system_clock::time_point> AssistantMessageMetadata::createdDate() const {
    // NaN and infinity are turned away before the cast, because converting them to an integer tick
    // count is undefined. A createdAt of 1500.0 gives the point 1.5 seconds after the epoch.
    if (!createdAt || !std::isfinite(*createdAt)) {
        return std::nullopt;
    }
    std::chrono::duration<double, std::milli> since(*createdAt);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

namespace {

const auto messageMetadataFields =
    RecordCoding::FieldTable<AssistantMessageMetadata>("AssistantMessageMetadata")
        .member(LenientFields::optional("chatId", &AssistantMessageMetadata::chatId))
        .member(LenientFields::optional("model", &AssistantMessageMetadata::model))
        .member(LenientFields::optional("creditsRemaining", &AssistantMessageMetadata::creditsRemaining))
        .member(LenientFields::optional("createdAt", &AssistantMessageMetadata::createdAt))
        .member(LenientFields::optional("mode", &AssistantMessageMetadata::mode));

} // namespace

JSONValue JSONCoder<AssistantMessageMetadata>::encode(const AssistantMessageMetadata& m) {
    return messageMetadataFields.encode(m);
}

AssistantMessageMetadata JSONCoder<AssistantMessageMetadata>::decode(const JSONValue& value) {
    return messageMetadataFields.read(decodeObject(value, "AssistantMessageMetadata"));
}

std::string_view AssistantUIMessage::rawValue(Role role) noexcept {
    switch (role) {
    case Role::user:
        return "user";
    case Role::assistant:
        return "assistant";
    case Role::system:
        return "system";
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers that check
    // for it can warn when a new role has no case.
    return {};
}

std::optional<AssistantUIMessage::Role>
AssistantUIMessage::roleFromRawValue(std::string_view rawValue) noexcept {
    // The match is exact and case-sensitive: "user" is found, "User" is not.
    for (Role role : allRoles) {
        if (AssistantUIMessage::rawValue(role) == rawValue) {
            return role;
        }
    }
    return std::nullopt;
}

std::optional<AssistantUIMessage> AssistantUIMessage::fromJSON(const JSONValue& value) {
    if (!value.objectValue()) {
        return std::nullopt;
    }
    const JSONValue* id = value["id"];
    const JSONValue* role = value["role"];
    // Only the type of the id is tested, so an empty text is accepted as an id.
    if (!id || !id->stringValue() || !role || !role->stringValue()) {
        return std::nullopt;
    }
    auto named = roleFromRawValue(*role->stringValue());
    if (!named) {
        return std::nullopt;
    }
    AssistantUIMessage message{*id->stringValue(), *named, {}, std::nullopt};
    // Missing parts, or parts that are not an array, leave the list empty instead of refusing the
    // message. Of three elements whose second is unreadable, the first and third are kept in
    // order.
    if (const JSONValue* parts = value["parts"]; parts && parts->arrayValue()) {
        message.parts.reserve(parts->arrayValue()->size());
        for (const JSONValue& element : *parts->arrayValue()) {
            if (auto part = AssistantMessagePart::fromJSON(element)) {
                message.parts.push_back(std::move(*part));
            }
        }
    }
    if (const JSONValue* metadata = value["metadata"]) {
        message.metadata = AssistantMessageMetadata::fromJSON(*metadata);
    }
    return message;
}

JSONValue AssistantUIMessage::json() const {
    JSONValue::Array written;
    written.reserve(parts.size());
    for (const auto& part : parts) {
        written.push_back(part.json());
    }
    JSONValue::Object members{
        {"id", id}, {"role", std::string(rawValue(role))}, {"parts", std::move(written)}};
    if (metadata) {
        // The metadata goes out as its coder writes it, read back as the text it makes; metadata
        // that does not survive that is left out rather than failing the message.
        JSONValue encoded = JSONCoder<AssistantMessageMetadata>::encode(*metadata);
        if (auto reread = JSONValue::fromJSONString(encoded.jsonString())) {
            members.emplace("metadata", std::move(*reread));
        }
    }
    return members;
}

std::vector<AssistantUIMessage> AssistantUIMessage::decodeList(std::string_view messagesJSON) {
    std::vector<AssistantUIMessage> messages;
    std::optional<JSONValue> parsed = JSONValue::fromJSONString(messagesJSON);
    if (!parsed || !parsed->arrayValue()) {
        return messages;
    }
    messages.reserve(parsed->arrayValue()->size());
    for (const JSONValue& element : *parsed->arrayValue()) {
        if (auto message = fromJSON(element)) {
            messages.push_back(std::move(*message));
        }
    }
    return messages;
}

AssistantUIMessage AssistantUIMessage::user(std::string id, std::string text,
                                            const std::vector<AssistantContextRefData>& references,
                                            const std::vector<AssistantFilePart>& files) {
    AssistantUIMessage message;
    message.id = std::move(id);
    message.role = Role::user;
    // References are reduced before the space is reserved, so the count matches what is added.
    // With 2 files and 8 references of which 7 are distinct, 6 references are kept and the message
    // gets 2 + 6 + 1 = 9 parts.
    const auto kept = AssistantContextRefData::uniqueCapped(references);
    message.parts.reserve(files.size() + kept.size() + 1);
    for (const auto& file : files) {
        message.parts.emplace_back(file);
    }
    for (const auto& reference : kept) {
        message.parts.emplace_back(reference);
    }
    message.parts.emplace_back(AssistantTextPart{std::move(text), false});
    return message;
}

std::string AssistantUIMessage::text() const {
    std::string joined;
    // A flag is used rather than a test for an empty result, because a first text part may itself
    // be empty. Parts "" and "a" give a blank line and then "a"; testing the result would lose the
    // separator.
    bool first = true;
    for (const auto& part : parts) {
        if (const auto* text = part.as<AssistantTextPart>()) {
            if (!first) {
                joined += "\n\n";
            }
            joined += text->text;
            first = false;
        }
    }
    return joined;
}

std::vector<AssistantFilePart> AssistantUIMessage::fileParts() const {
    std::vector<AssistantFilePart> files;
    for (const auto& part : parts) {
        if (const auto* file = part.as<AssistantFilePart>()) {
            files.push_back(*file);
        }
    }
    return files;
}

std::vector<AssistantContextRefData> AssistantUIMessage::contextRefs() const {
    std::vector<AssistantContextRefData> refs;
    for (const auto& part : parts) {
        if (const auto* ref = part.as<AssistantContextRefData>()) {
            refs.push_back(*ref);
        }
    }
    return refs;
}

bool AssistantUIMessage::isPlanMessage() const {
    // Comparing the optional mode with a text is false when the mode is absent, so it needs no
    // check of its own.
    return role == Role::assistant && metadata && metadata->mode == "plan";
}

// File and reference parts do not count, so a message of files and an empty text has no content.
// Text made only of spaces does count, since nothing is trimmed.
bool AssistantUIMessage::hasContent() const {
    for (const auto& part : parts) {
        if (const auto* text = part.as<AssistantTextPart>(); text && !text->text.empty()) {
            return true;
        }
        if (const auto* reasoning = part.as<AssistantReasoningPart>();
            reasoning && !reasoning->text.empty()) {
            return true;
        }
        if (part.toolPart()) {
            return true;
        }
    }
    return false;
}

AssistantUIMessage JSONCoder<AssistantUIMessage>::decode(const JSONValue& value) {
    if (auto message = AssistantUIMessage::fromJSON(value)) {
        // The move is spelled out because returning a value held inside an optional would
        // otherwise copy it.
        return std::move(*message);
    }
    throw AssistantDecodingError({}, "Malformed UIMessage");
}

} // namespace korvane
