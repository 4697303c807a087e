#include "KorvaneCore/assistant/AssistantStreamChunk.h"

#include "Text/Text.h"

#include <utility>

namespace korvane {

namespace {

using Chunk = AssistantStreamChunk;
using Object = JSONValue::Object;

constexpr std::string_view dataPrefix = "data-";

const JSONValue* member(const Object& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

// A member that must be a text; none makes the whole chunk unreadable as its type.
const std::string* required(const Object& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? value->stringValue() : nullptr;
}

std::optional<std::string> optionalText(const Object& object, std::string_view key) {
    if (const std::string* text = required(object, key)) {
        return *text;
    }
    return std::nullopt;
}

// True only for the JSON true: a "true" text or a 1 is no flag.
bool flag(const Object& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value && value->kind() == JSONValue::Kind::bool_ && *value->boolValue();
}

JSONValue anyJSON(const Object& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? *value : JSONValue();
}

std::optional<AssistantMessageMetadata> metadata(const Object& object) {
    const JSONValue* value = member(object, "messageMetadata");
    return value ? AssistantMessageMetadata::fromJSON(*value) : std::nullopt;
}

template <class Stream> std::optional<Chunk> streamWithId(const Object& object) {
    const std::string* id = required(object, "id");
    if (!id) {
        return std::nullopt;
    }
    return Chunk(Stream{*id});
}

template <class Delta> std::optional<Chunk> streamDelta(const Object& object) {
    const std::string* id = required(object, "id");
    const std::string* delta = required(object, "delta");
    if (!id || !delta) {
        return std::nullopt;
    }
    return Chunk(Delta{*id, *delta});
}

} // namespace

std::optional<AssistantStreamChunk> AssistantStreamChunk::fromJSON(const JSONValue& value) {
    const Object* object = value.objectValue();
    if (!object) {
        return std::nullopt;
    }
    const std::string* type = required(*object, "type");
    if (!type) {
        return std::nullopt;
    }
    if (auto chunk = decode(*type, *object)) {
        return chunk;
    }
    return Chunk(Other{*type, value});
}

std::optional<AssistantStreamChunk> AssistantStreamChunk::decode(std::string_view type,
                                                                 const Object& object) {
    if (type == "start") {
        return Chunk(Start{optionalText(object, "messageId"), metadata(object)});
    }
    if (type == "finish") {
        return Chunk(Finish{optionalText(object, "finishReason"), metadata(object)});
    }
    if (type == "abort") {
        return Chunk(Abort{optionalText(object, "reason")});
    }
    if (type == "error") {
        const std::string* errorText = required(object, "errorText");
        if (!errorText) {
            return std::nullopt;
        }
        return Chunk(Error{*errorText});
    }
    if (type == "message-metadata") {
        return Chunk(MessageMetadata{metadata(object)});
    }
    if (type == "start-step") {
        return Chunk(StartStep{});
    }
    if (type == "finish-step") {
        return Chunk(FinishStep{});
    }
    if (type == "reset-step") {
        return Chunk(ResetStep{});
    }
    if (type == "text-start") {
        return streamWithId<TextStart>(object);
    }
    if (type == "text-delta") {
        return streamDelta<TextDelta>(object);
    }
    if (type == "text-end") {
        return streamWithId<TextEnd>(object);
    }
    if (type == "reasoning-start") {
        return streamWithId<ReasoningStart>(object);
    }
    if (type == "reasoning-delta") {
        return streamDelta<ReasoningDelta>(object);
    }
    if (type == "reasoning-end") {
        return streamWithId<ReasoningEnd>(object);
    }
    if (type == "tool-input-start" || type == "tool-input-available" || type == "tool-input-error") {
        const std::string* toolCallId = required(object, "toolCallId");
        const std::string* toolName = required(object, "toolName");
        if (!toolCallId || !toolName) {
            return std::nullopt;
        }
        const bool dynamic = flag(object, "dynamic");
        auto title = optionalText(object, "title");
        if (type == "tool-input-start") {
            return Chunk(ToolInputStart{*toolCallId, *toolName, dynamic, std::move(title)});
        }
        if (type == "tool-input-available") {
            return Chunk(ToolInputAvailable{*toolCallId, *toolName, anyJSON(object, "input"), dynamic,
                                            std::move(title)});
        }
        const std::string* errorText = required(object, "errorText");
        if (!errorText) {
            return std::nullopt;
        }
        return Chunk(ToolInputError{*toolCallId, *toolName, anyJSON(object, "input"), *errorText, dynamic,
                                    std::move(title)});
    }
    if (type == "tool-input-delta") {
        const std::string* toolCallId = required(object, "toolCallId");
        const std::string* delta = required(object, "inputTextDelta");
        if (!toolCallId || !delta) {
            return std::nullopt;
        }
        return Chunk(ToolInputDelta{*toolCallId, *delta});
    }
    if (type == "tool-output-available" || type == "tool-output-error" || type == "tool-output-denied") {
        const std::string* toolCallId = required(object, "toolCallId");
        if (!toolCallId) {
            return std::nullopt;
        }
        if (type == "tool-output-available") {
            return Chunk(
                ToolOutputAvailable{*toolCallId, anyJSON(object, "output"), flag(object, "preliminary")});
        }
        if (type == "tool-output-denied") {
            return Chunk(ToolOutputDenied{*toolCallId});
        }
        const std::string* errorText = required(object, "errorText");
        if (!errorText) {
            return std::nullopt;
        }
        return Chunk(ToolOutputError{*toolCallId, *errorText});
    }
    if (type == "tool-approval-request") {
        const std::string* approvalId = required(object, "approvalId");
        const std::string* toolCallId = required(object, "toolCallId");
        if (!approvalId || !toolCallId) {
            return std::nullopt;
        }
        return Chunk(ToolApprovalRequest{*approvalId, *toolCallId});
    }
    if (type == "tool-approval-response") {
        const std::string* approvalId = required(object, "approvalId");
        const JSONValue* approved = member(object, "approved");
        if (!approvalId || !approved || approved->kind() != JSONValue::Kind::bool_) {
            return std::nullopt;
        }
        return Chunk(
            ToolApprovalResponse{*approvalId, *approved->boolValue(), optionalText(object, "reason")});
    }
    if (type == "file") {
        const std::string* url = required(object, "url");
        const std::string* mediaType = required(object, "mediaType");
        if (!url || !mediaType) {
            return std::nullopt;
        }
        return Chunk(File{*url, *mediaType});
    }
    if (type.starts_with(dataPrefix) && type.size() > dataPrefix.size()) {
        return Chunk(Data{std::string(type.substr(dataPrefix.size())), optionalText(object, "id"),
                          anyJSON(object, "data"), flag(object, "transient")});
    }
    return std::nullopt;
}

std::optional<AssistantStreamChunk> AssistantStreamChunk::fromJSONString(std::string_view text) {
    const auto value = JSONValue::fromJSONString(text);
    return value ? fromJSON(*value) : std::nullopt;
}

std::optional<AssistantStreamChunk> AssistantStreamChunk::fromJSONData(std::string_view bytes) {
    return fromJSON(JSONValue::fromJSONData(bytes));
}

bool AssistantStreamChunk::isEndMarker(std::string_view data) {
    return Text::trimmingSpacesAndTabs(data) == "[DONE]";
}

std::string AssistantStreamChunk::typeName() const {
    switch (kind()) {
    case Case::start:
        return "start";
    case Case::finish:
        return "finish";
    case Case::abort:
        return "abort";
    case Case::error:
        return "error";
    case Case::messageMetadata:
        return "message-metadata";
    case Case::startStep:
        return "start-step";
    case Case::finishStep:
        return "finish-step";
    case Case::resetStep:
        return "reset-step";
    case Case::textStart:
        return "text-start";
    case Case::textDelta:
        return "text-delta";
    case Case::textEnd:
        return "text-end";
    case Case::reasoningStart:
        return "reasoning-start";
    case Case::reasoningDelta:
        return "reasoning-delta";
    case Case::reasoningEnd:
        return "reasoning-end";
    case Case::toolInputStart:
        return "tool-input-start";
    case Case::toolInputDelta:
        return "tool-input-delta";
    case Case::toolInputAvailable:
        return "tool-input-available";
    case Case::toolInputError:
        return "tool-input-error";
    case Case::toolOutputAvailable:
        return "tool-output-available";
    case Case::toolOutputError:
        return "tool-output-error";
    case Case::toolOutputDenied:
        return "tool-output-denied";
    case Case::toolApprovalRequest:
        return "tool-approval-request";
    case Case::toolApprovalResponse:
        return "tool-approval-response";
    case Case::file:
        return "file";
    case Case::data:
        return std::string(dataPrefix) + as<Data>()->name;
    case Case::other:
        return as<Other>()->type;
    }
    return {};
}

AssistantStreamChunk JSONCoder<AssistantStreamChunk>::decode(const JSONValue& value) {
    if (auto chunk = AssistantStreamChunk::fromJSON(value)) {
        return std::move(*chunk);
    }
    throw JSONValue::DecodingError("A stream chunk needs a string type");
}

} // namespace korvane
