#pragma once

#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/AssistantToolState.h"
#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>

namespace korvane {

// What one tool chunk of the stream does to the part of its call. No order of states is enforced:
// each chunk sets its state whatever came before.
struct ToolUpdate {
    std::string toolCallId;
    std::string toolName;
    AssistantToolState state;
    std::optional<JSONValue> input;
    std::optional<JSONValue> output;
    std::optional<JSONValue> rawInput;
    std::optional<std::string> errorText;
    bool preliminary = false;
    std::optional<std::string> title; // absent keeps the part's title

    // "tool-input-start": the call begins, with nothing yet.
    static ToolUpdate inputStart(std::string toolCallId, std::string toolName,
                                 std::optional<std::string> title);
    // "tool-input-available": the input is complete.
    static ToolUpdate inputAvailable(std::string toolCallId, std::string toolName,
                                     std::optional<std::string> title, JSONValue input);
    // "tool-input-error": a rejected input stays the input of a dynamic call and is kept apart as
    // the raw input of the service's own tools. `dynamic` is that of the call's part when it has one.
    static ToolUpdate inputError(std::string toolCallId, std::string toolName, std::optional<JSONValue> input,
                                 std::string errorText, bool dynamic);
    // "tool-output-available" and "tool-output-error", for the call's existing part.
    static ToolUpdate outputAvailable(const AssistantToolPart& part, JSONValue output, bool preliminary);
    static ToolUpdate outputError(const AssistantToolPart& part, std::string errorText);

    // Applies the update to the call's part. The approval and the streamed input text stay; a
    // dynamic part keeps an earlier raw input unless the update brings one.
    void apply(AssistantToolPart& part) const;
    // The part of a call that had none yet.
    AssistantToolPart makePart(bool isDynamic) const;

    bool operator==(const ToolUpdate&) const = default;
};

} // namespace korvane
