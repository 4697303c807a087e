#pragma once

#include "KorvaneCore/assistant/AssistantToolKind.h"
#include "KorvaneCore/assistant/AssistantToolRendering.h"
#include "KorvaneCore/assistant/AssistantToolState.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>

namespace korvane {

// One tool call of an assistant message: its identity, tool, stage, and its input and output as
// free JSON. Stored and sent inside messages; the stream's tool chunks move it through its states.
struct AssistantToolPart {
    std::string toolCallId;
    std::string toolName;
    bool isDynamic = false; // "dynamic-tool" on the wire, which names its tool in a member of its own
    std::optional<std::string> title;
    AssistantToolState state;
    std::optional<JSONValue> input; // a JSON null input is present, as null
    std::optional<JSONValue> output;
    std::optional<JSONValue> rawInput; // an input that failed validation, kept apart from `input`
    std::optional<std::string> errorText;
    bool preliminary = false;          // a later output replaces this one
    std::optional<JSONValue> approval; // {"id"} once asked, with "approved" and "reason" once answered
    std::string inputText;             // the input as streamed so far; never written
    // The typed reading of the call, always the one its fields give; never written or read.
    std::optional<AssistantToolRendering> rendering;

    AssistantToolKind kind() const { return AssistantToolKind(toolName, isDynamic); }
    // Recomputes `rendering` from the call's current fields.
    void refreshRendering();
    // The title a picture request gave in its input, trimmed; none when it is not a text.
    std::optional<std::string> inputTitle() const;

    // "dynamic-tool", or "tool-" and the tool's name.
    std::string wireType() const;

    // The part's JSON object: absent members and a false `preliminary` are left out.
    JSONValue::Object json() const;
    // None unless "type", "toolCallId" and "state" are texts and the type names a tool. The
    // rendering is computed from what was read.
    static std::optional<AssistantToolPart> fromJSON(const JSONValue& value);

    // The approval steps of the stream: asked under an approval id, then answered. Neither has a
    // rendering.
    void requestApproval(const std::string& approvalId);
    void respondToApproval(const std::string& approvalId, bool approved,
                           const std::optional<std::string>& reason);

    bool operator==(const AssistantToolPart&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantToolPart> {
    std::size_t operator()(const korvane::AssistantToolPart& v) const {
        return korvane::hashValues(v.toolCallId, v.toolName, v.isDynamic, v.title, v.state, v.input, v.output,
                                   v.rawInput, v.errorText, v.preliminary, v.approval, v.inputText,
                                   v.rendering);
    }
};
