#pragma once

#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace korvane {

// One chunk of an assistant turn's answer stream: the JSON object of one event's data, decoded by
// its "type". Only read, never written. A known type that lacks a member it needs arrives as
// `other`, like a type this program does not know, so a chunk never fails to read once it is an
// object with a text "type".
class AssistantStreamChunk {
public:
    // In declaration order; the order is also the case number hashing feeds.
    enum class Case {
        start,
        finish,
        abort,
        error,
        messageMetadata,
        startStep,
        finishStep,
        resetStep,
        textStart,
        textDelta,
        textEnd,
        reasoningStart,
        reasoningDelta,
        reasoningEnd,
        toolInputStart,
        toolInputDelta,
        toolInputAvailable,
        toolInputError,
        toolOutputAvailable,
        toolOutputError,
        toolOutputDenied,
        toolApprovalRequest,
        toolApprovalResponse,
        file,
        data,
        other,
    };

    struct Start {
        std::optional<std::string> messageId;
        std::optional<AssistantMessageMetadata> metadata;
        auto fields() const { return std::tie(messageId, metadata); }
        bool operator==(const Start&) const = default;
    };
    struct Finish {
        std::optional<std::string> finishReason;
        std::optional<AssistantMessageMetadata> metadata;
        auto fields() const { return std::tie(finishReason, metadata); }
        bool operator==(const Finish&) const = default;
    };
    struct Abort {
        std::optional<std::string> reason;
        auto fields() const { return std::tie(reason); }
        bool operator==(const Abort&) const = default;
    };
    struct Error {
        std::string errorText;
        auto fields() const { return std::tie(errorText); }
        bool operator==(const Error&) const = default;
    };
    struct MessageMetadata {
        std::optional<AssistantMessageMetadata> metadata;
        auto fields() const { return std::tie(metadata); }
        bool operator==(const MessageMetadata&) const = default;
    };
    struct StartStep {
        auto fields() const { return std::tie(); }
        bool operator==(const StartStep&) const = default;
    };
    struct FinishStep {
        auto fields() const { return std::tie(); }
        bool operator==(const FinishStep&) const = default;
    };
    struct ResetStep {
        auto fields() const { return std::tie(); }
        bool operator==(const ResetStep&) const = default;
    };
    // The text and reasoning streams: opened, grown and closed under their stream id.
    template <Case> struct StreamStart {
        std::string id;
        auto fields() const { return std::tie(id); }
        bool operator==(const StreamStart&) const = default;
    };
    template <Case> struct StreamDelta {
        std::string id;
        std::string delta;
        auto fields() const { return std::tie(id, delta); }
        bool operator==(const StreamDelta&) const = default;
    };
    template <Case> struct StreamEnd {
        std::string id;
        auto fields() const { return std::tie(id); }
        bool operator==(const StreamEnd&) const = default;
    };
    using TextStart = StreamStart<Case::textStart>;
    using TextDelta = StreamDelta<Case::textDelta>;
    using TextEnd = StreamEnd<Case::textEnd>;
    using ReasoningStart = StreamStart<Case::reasoningStart>;
    using ReasoningDelta = StreamDelta<Case::reasoningDelta>;
    using ReasoningEnd = StreamEnd<Case::reasoningEnd>;
    struct ToolInputStart {
        std::string toolCallId;
        std::string toolName;
        bool dynamic = false;
        std::optional<std::string> title;
        auto fields() const { return std::tie(toolCallId, toolName, dynamic, title); }
        bool operator==(const ToolInputStart&) const = default;
    };
    struct ToolInputDelta {
        std::string toolCallId;
        std::string inputTextDelta;
        auto fields() const { return std::tie(toolCallId, inputTextDelta); }
        bool operator==(const ToolInputDelta&) const = default;
    };
    struct ToolInputAvailable {
        std::string toolCallId;
        std::string toolName;
        JSONValue input;
        bool dynamic = false;
        std::optional<std::string> title;
        auto fields() const { return std::tie(toolCallId, toolName, input, dynamic, title); }
        bool operator==(const ToolInputAvailable&) const = default;
    };
    struct ToolInputError {
        std::string toolCallId;
        std::string toolName;
        JSONValue input;
        std::string errorText;
        bool dynamic = false;
        std::optional<std::string> title;
        auto fields() const { return std::tie(toolCallId, toolName, input, errorText, dynamic, title); }
        bool operator==(const ToolInputError&) const = default;
    };
    struct ToolOutputAvailable {
        std::string toolCallId;
        JSONValue output;
        bool preliminary = false;
        auto fields() const { return std::tie(toolCallId, output, preliminary); }
        bool operator==(const ToolOutputAvailable&) const = default;
    };
    struct ToolOutputError {
        std::string toolCallId;
        std::string errorText;
        auto fields() const { return std::tie(toolCallId, errorText); }
        bool operator==(const ToolOutputError&) const = default;
    };
    struct ToolOutputDenied {
        std::string toolCallId;
        auto fields() const { return std::tie(toolCallId); }
        bool operator==(const ToolOutputDenied&) const = default;
    };
    struct ToolApprovalRequest {
        std::string approvalId;
        std::string toolCallId;
        auto fields() const { return std::tie(approvalId, toolCallId); }
        bool operator==(const ToolApprovalRequest&) const = default;
    };
    struct ToolApprovalResponse {
        std::string approvalId;
        bool approved = false;
        std::optional<std::string> reason;
        auto fields() const { return std::tie(approvalId, approved, reason); }
        bool operator==(const ToolApprovalResponse&) const = default;
    };
    struct File {
        std::string url;
        std::string mediaType;
        auto fields() const { return std::tie(url, mediaType); }
        bool operator==(const File&) const = default;
    };
    // "data-" and a name.
    struct Data {
        std::string name;
        std::optional<std::string> id;
        JSONValue data;
        bool transient = false;
        auto fields() const { return std::tie(name, id, data, transient); }
        bool operator==(const Data&) const = default;
    };
    struct Other {
        std::string type;
        JSONValue raw; // the whole chunk object
        auto fields() const { return std::tie(type, raw); }
        bool operator==(const Other&) const = default;
    };

    using Value = std::variant<Start, Finish, Abort, Error, MessageMetadata, StartStep, FinishStep, ResetStep,
                               TextStart, TextDelta, TextEnd, ReasoningStart, ReasoningDelta, ReasoningEnd,
                               ToolInputStart, ToolInputDelta, ToolInputAvailable, ToolInputError,
                               ToolOutputAvailable, ToolOutputError, ToolOutputDenied, ToolApprovalRequest,
                               ToolApprovalResponse, File, Data, Other>;

    template <class T>
        requires std::is_constructible_v<Value, T&&>
    AssistantStreamChunk(T&& value)
        : value_(std::forward<T>(value)) {}

    // None unless the value is an object with a text "type".
    static std::optional<AssistantStreamChunk> fromJSON(const JSONValue& value);
    // The chunk of a known type whose members it needs are there and of their JSON type; none
    // for anything else.
    static std::optional<AssistantStreamChunk> decode(std::string_view type, const JSONValue::Object& object);
    // None for text that is not JSON.
    static std::optional<AssistantStreamChunk> fromJSONString(std::string_view text);
    // Throws JSONValue::ParseError for bytes that are not JSON; none for JSON that is no chunk.
    static std::optional<AssistantStreamChunk> fromJSONData(std::string_view bytes);

    // Whether an event's data is the marker that ends the turn's stream: "[DONE]", with spaces and
    // tabs around it or not. Line ends count: a marker on a second data line is no marker.
    static bool isEndMarker(std::string_view data);

    Case kind() const noexcept { return static_cast<Case>(value_.index()); }
    const Value& value() const noexcept { return value_; }
    template <class T> const T* as() const noexcept { return std::get_if<T>(&value_); }

    // The wire type: the inverse of reading.
    std::string typeName() const;

    bool operator==(const AssistantStreamChunk&) const = default;

private:
    Value value_;
};

// Read from a decoded JSON value; fails with "A stream chunk needs a string type" for anything
// `fromJSON` refuses. There is no writing.
template <> struct JSONCoder<AssistantStreamChunk> {
    static AssistantStreamChunk decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantStreamChunk> {
    std::size_t operator()(const korvane::AssistantStreamChunk& v) const {
        return std::visit(
            [&](const auto& payload) {
                return std::apply(
                    [&](const auto&... fields) { return korvane::hashValues(v.value().index(), fields...); },
                    payload.fields());
            },
            v.value());
    }
};
