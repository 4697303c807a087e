/*
 * Turns one parsed JSON object from the answer stream into a typed AssistantStreamChunk and gives
 * the wire type back from it. fromJSON reads the "type" member and hands it to decode, which looks
 * it up in a table of reader functions and then tries the "data-" prefix. A reader answers none
 * when a needed member is missing or of another JSON kind, and fromJSON then wraps the whole
 * object as Other. The readers share small lookups that return pointers into the object, so what
 * goes into a chunk is copied out first.
 */
#include "KorvaneCore/assistant/AssistantStreamChunk.h"

#include "Text/Text.h"

#include <utility>

namespace korvane {

namespace {

using Chunk = AssistantStreamChunk;
using Object = JSONValue::Object;

// decode strips this prefix to get a Data chunk's name and typeName puts it back, so the two stay
// inverse only while both use this constant.
constexpr std::string_view dataPrefix = "data-";

// The pointer refers into the object and lasts no longer than it does. A member that is present
// with a JSON null is still found, so null here means absent only.
const JSONValue* member(const Object& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

// A member that must be a text; none makes the whole chunk unreadable as its type.
const std::string* required(const Object& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? value->stringValue() : nullptr;
}

// Unlike a required text, a member of another JSON kind counts as absent here: a chunk with
// "title": 5 still reads and simply has no title.
std::optional<std::string> optionalText(const Object& object, std::string_view key) {
    if (const std::string* text = required(object, key)) {
        return *text;
    }
    return std::nullopt;
}

// True only for the JSON true: a "true" text or a 1 is no flag.
bool flag(const Object& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    // The kind is checked first because boolValue() is dereferenced right after it.
    return value && value->kind() == JSONValue::Kind::bool_ && *value->boolValue();
}

// An absent member gives a default JSONValue instead of a failure, so a tool output chunk without
// "output" is still read as that type.
JSONValue anyJSON(const Object& object, std::string_view key) {
    const JSONValue* value = member(object, key);
    return value ? *value : JSONValue();
}

// Absent metadata and metadata that fromJSON cannot read both end as none. Neither makes the chunk
// fail, so a "start" with bad metadata is still a Start.
std::optional<AssistantMessageMetadata> metadata(const Object& object) {
    const JSONValue* value = member(object, "messageMetadata");
    return value ? AssistantMessageMetadata::fromJSON(*value) : std::nullopt;
}

// Serves the start and end chunks of text and reasoning alike: they have the same single member
// and differ only in the Case their template is given, which keeps them distinct types in the
// variant.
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
    // Only a missing or non-text member fails. An empty delta is a text like any other and gives a
    // chunk with an empty delta.
    if (!id || !delta) {
        return std::nullopt;
    }
    return Chunk(Delta{*id, *delta});
}

// What the three tool input chunks share; none when a required member is missing.
struct ToolInputHead {
    std::string toolCallId;
    std::string toolName;
    bool dynamic = false;
    std::optional<std::string> title;
};

// Owns copies of its texts, so the callers can move them on into the chunk without touching the
// JSON object.
std::optional<ToolInputHead> readToolInputHead(const Object& object) {
    const std::string* toolCallId = required(object, "toolCallId");
    const std::string* toolName = required(object, "toolName");
    if (!toolCallId || !toolName) {
        return std::nullopt;
    }
    return ToolInputHead{*toolCallId, *toolName, flag(object, "dynamic"), optionalText(object, "title")};
}

std::optional<Chunk> readToolInputStart(const Object& object) {
    std::optional<ToolInputHead> head = readToolInputHead(object);
    if (!head) {
        return std::nullopt;
    }
    return Chunk(Chunk::ToolInputStart{std::move(head->toolCallId), std::move(head->toolName), head->dynamic,
                                       std::move(head->title)});
}

std::optional<Chunk> readToolInputAvailable(const Object& object) {
    std::optional<ToolInputHead> head = readToolInputHead(object);
    if (!head) {
        return std::nullopt;
    }
    // The chunk structs are filled by position, so the order must follow their declarations: here
    // input stands between the tool name and the dynamic flag.
    return Chunk(Chunk::ToolInputAvailable{std::move(head->toolCallId), std::move(head->toolName),
                                           anyJSON(object, "input"), head->dynamic, std::move(head->title)});
}

std::optional<Chunk> readToolInputError(const Object& object) {
    std::optional<ToolInputHead> head = readToolInputHead(object);
    const std::string* errorText = required(object, "errorText");
    // errorText points into the object, not into the head, so it stays valid while the head's
    // texts are moved out below.
    if (!head || !errorText) {
        return std::nullopt;
    }
    return Chunk(Chunk::ToolInputError{std::move(head->toolCallId), std::move(head->toolName),
                                       anyJSON(object, "input"), *errorText, head->dynamic,
                                       std::move(head->title)});
}

std::optional<Chunk> readToolInputDelta(const Object& object) {
    const std::string* toolCallId = required(object, "toolCallId");
    // The member is named "inputTextDelta" and the id "toolCallId", which is why streamDelta
    // cannot read this chunk.
    const std::string* delta = required(object, "inputTextDelta");
    if (!toolCallId || !delta) {
        return std::nullopt;
    }
    return Chunk(Chunk::ToolInputDelta{*toolCallId, *delta});
}

std::optional<Chunk> readToolOutputAvailable(const Object& object) {
    const std::string* toolCallId = required(object, "toolCallId");
    if (!toolCallId) {
        return std::nullopt;
    }
    return Chunk(
        Chunk::ToolOutputAvailable{*toolCallId, anyJSON(object, "output"), flag(object, "preliminary")});
}

std::optional<Chunk> readToolOutputError(const Object& object) {
    const std::string* toolCallId = required(object, "toolCallId");
    const std::string* errorText = required(object, "errorText");
    if (!toolCallId || !errorText) {
        return std::nullopt;
    }
    return Chunk(Chunk::ToolOutputError{*toolCallId, *errorText});
}

std::optional<Chunk> readToolOutputDenied(const Object& object) {
    const std::string* toolCallId = required(object, "toolCallId");
    if (!toolCallId) {
        return std::nullopt;
    }
    return Chunk(Chunk::ToolOutputDenied{*toolCallId});
}

std::optional<Chunk> readToolApprovalRequest(const Object& object) {
    const std::string* approvalId = required(object, "approvalId");
    const std::string* toolCallId = required(object, "toolCallId");
    if (!approvalId || !toolCallId) {
        return std::nullopt;
    }
    return Chunk(Chunk::ToolApprovalRequest{*approvalId, *toolCallId});
}

std::optional<Chunk> readToolApprovalResponse(const Object& object) {
    const std::string* approvalId = required(object, "approvalId");
    const JSONValue* approved = member(object, "approved");
    // A flag() here would turn a missing answer into a refusal. An approval response without a
    // real JSON boolean is rejected instead and reaches the caller as Other.
    if (!approvalId || !approved || approved->kind() != JSONValue::Kind::bool_) {
        return std::nullopt;
    }
    return Chunk(
        Chunk::ToolApprovalResponse{*approvalId, *approved->boolValue(), optionalText(object, "reason")});
}

std::optional<Chunk> readStreamError(const Object& object) {
    const std::string* errorText = required(object, "errorText");
    if (!errorText) {
        return std::nullopt;
    }
    return Chunk(Chunk::Error{*errorText});
}

std::optional<Chunk> readStreamFile(const Object& object) {
    const std::string* url = required(object, "url");
    const std::string* mediaType = required(object, "mediaType");
    if (!url || !mediaType) {
        return std::nullopt;
    }
    return Chunk(Chunk::File{*url, *mediaType});
}

// Each chunk type the stream names, with its reader; `data-` types are read apart.
struct ChunkDecoder {
    // Views a string literal from the table below, so it needs no owner.
    std::string_view type;
    std::optional<Chunk> (*decode)(const Object& object);
};

// Adding a chunk type takes an entry here, a Case, a struct at the same position in the variant,
// and a branch in typeName. The lambdas capture nothing, which lets them convert to the plain
// function pointer. Those for start, finish, abort, message-metadata and the step types have no
// required member and so never answer none.
const ChunkDecoder chunkDecoders[] = {
    {"start",
     [](const Object& object) -> std::optional<Chunk> {
         return Chunk(Chunk::Start{optionalText(object, "messageId"), metadata(object)});
     }},
    {"finish",
     [](const Object& object) -> std::optional<Chunk> {
         return Chunk(Chunk::Finish{optionalText(object, "finishReason"), metadata(object)});
     }},
    {"abort",
     [](const Object& object) -> std::optional<Chunk> {
         return Chunk(Chunk::Abort{optionalText(object, "reason")});
     }},
    {"error", readStreamError},
    {"message-metadata",
     [](const Object& object) -> std::optional<Chunk> {
         return Chunk(Chunk::MessageMetadata{metadata(object)});
     }},
    {"start-step", [](const Object&) -> std::optional<Chunk> { return Chunk(Chunk::StartStep{}); }},
    {"finish-step", [](const Object&) -> std::optional<Chunk> { return Chunk(Chunk::FinishStep{}); }},
    {"reset-step", [](const Object&) -> std::optional<Chunk> { return Chunk(Chunk::ResetStep{}); }},
    {"text-start", streamWithId<Chunk::TextStart>},
    {"text-delta", streamDelta<Chunk::TextDelta>},
    {"text-end", streamWithId<Chunk::TextEnd>},
    {"reasoning-start", streamWithId<Chunk::ReasoningStart>},
    {"reasoning-delta", streamDelta<Chunk::ReasoningDelta>},
    {"reasoning-end", streamWithId<Chunk::ReasoningEnd>},
    {"tool-input-start", readToolInputStart},
    {"tool-input-delta", readToolInputDelta},
    {"tool-input-available", readToolInputAvailable},
    {"tool-input-error", readToolInputError},
    {"tool-output-available", readToolOutputAvailable},
    {"tool-output-error", readToolOutputError},
    {"tool-output-denied", readToolOutputDenied},
    {"tool-approval-request", readToolApprovalRequest},
    {"tool-approval-response", readToolApprovalResponse},
    {"file", readStreamFile},
};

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
    // The fallback covers both unknown types and known ones that could not be read:
    // {"type":"text-start"} without an id becomes Other with type "text-start" and the whole
    // object as raw.
    if (auto chunk = decode(*type, *object)) {
        return chunk;
    }
    return Chunk(Other{*type, value});
}

std::optional<AssistantStreamChunk> AssistantStreamChunk::decode(std::string_view type,
                                                                 const Object& object) {
    for (const ChunkDecoder& decoder : chunkDecoders) {
        if (decoder.type == type) {
            // A type found in the table is settled by its reader, even when that answers none.
            return decoder.decode(object);
        }
    }
    // Something must follow the prefix. "data-usage" gives the name "usage", while a bare "data-"
    // has size 5, fails the size test and ends up as Other.
    if (type.starts_with(dataPrefix) && type.size() > dataPrefix.size()) {
        return Chunk(Data{std::string(type.substr(dataPrefix.size())), optionalText(object, "id"),
                          anyJSON(object, "data"), flag(object, "transient")});
    }
    return std::nullopt;
}

std::optional<AssistantStreamChunk> AssistantStreamChunk::fromJSONString(std::string_view text) {
    // The parsed value is gone when this returns, which works because a chunk holds its own copies
    // and no pointers into the JSON.
    const auto value = JSONValue::fromJSONString(text);
    return value ? fromJSON(*value) : std::nullopt;
}

std::optional<AssistantStreamChunk> AssistantStreamChunk::fromJSONData(std::string_view bytes) {
    return fromJSON(JSONValue::fromJSONData(bytes));
}

// Has to be asked before the data is parsed: [DONE] is not valid JSON, so fromJSONData would throw
// on it and fromJSONString would give none.
bool AssistantStreamChunk::isEndMarker(std::string_view data) {
    return Text::trimmingSpacesAndTabs(data) == "[DONE]";
}

std::string AssistantStreamChunk::typeName() const {
    // kind() is the variant's index cast to Case, so each as<>() below is non-null only as long as
    // the variant lists its types in the order of the enum.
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
        // The type as received, which can equal a known one: a "file" chunk without a url also
        // answers "file" here. Tell chunks apart by kind(), not by this text.
        return as<Other>()->type;
    }
    // Reached only if kind() matches no named case.
    return {};
}

AssistantStreamChunk JSONCoder<AssistantStreamChunk>::decode(const JSONValue& value) {
    if (auto chunk = AssistantStreamChunk::fromJSON(value)) {
        // Moves the chunk out of the local optional. The throw below is left for values that are
        // no object or have no text "type", since an unreadable known type already came back as
        // Other.
        return std::move(*chunk);
    }
    throw JSONValue::DecodingError("A stream chunk needs a string type");
}

} // namespace korvane
