/*
 * Turns tool events of the stream into updates and writes them to the part of a call. The
 * factories fill only the fields their event concerns; apply then changes an existing part, while
 * makePart builds a new one. Because apply overwrites most fields even with absent values, the
 * output factories first copy from the part what has to survive.
 */
#include "KorvaneCore/assistant/ToolUpdate.h"

#include <utility>

namespace korvane {

ToolUpdate ToolUpdate::inputStart(std::string toolCallId, std::string toolName,
                                  std::optional<std::string> title) {
    ToolUpdate update;
    update.toolCallId = std::move(toolCallId);
    update.toolName = std::move(toolName);
    update.state = AssistantToolState::Case::inputStreaming;
    update.title = std::move(title);
    return update;
}

ToolUpdate ToolUpdate::inputAvailable(std::string toolCallId, std::string toolName,
                                      std::optional<std::string> title, JSONValue input) {
    // Starts from the same fields as inputStart, then replaces the streaming state and adds the
    // input.
    ToolUpdate update = inputStart(std::move(toolCallId), std::move(toolName), std::move(title));
    update.state = AssistantToolState::Case::inputAvailable;
    update.input = std::move(input);
    return update;
}

ToolUpdate ToolUpdate::inputError(std::string toolCallId, std::string toolName,
                                  std::optional<JSONValue> input, std::string errorText, bool dynamic) {
    ToolUpdate update;
    update.toolCallId = std::move(toolCallId);
    update.toolName = std::move(toolName);
    update.state = AssistantToolState::Case::outputError;
    (dynamic ? update.input : update.rawInput) = std::move(input);
    update.errorText = std::move(errorText);
    return update;
}

ToolUpdate ToolUpdate::outputAvailable(const AssistantToolPart& part, JSONValue output, bool preliminary) {
    ToolUpdate update;
    update.toolCallId = part.toolCallId;
    update.toolName = part.toolName;
    update.state = AssistantToolState::Case::outputAvailable;
    // Carried over because apply assigns input unconditionally and would otherwise clear it on the
    // part.
    update.input = part.input;
    update.output = std::move(output);
    update.preliminary = preliminary;
    update.title = part.title;
    return update;
}

ToolUpdate ToolUpdate::outputError(const AssistantToolPart& part, std::string errorText) {
    ToolUpdate update;
    update.toolCallId = part.toolCallId;
    update.toolName = part.toolName;
    update.state = AssistantToolState::Case::outputError;
    update.input = part.input;
    // Needed for a part that is not dynamic, where apply replaces the raw input even with an
    // absent one.
    update.rawInput = part.rawInput;
    update.errorText = std::move(errorText);
    update.title = part.title;
    return update;
}

// The call id is not compared here, so the caller must pass the part that belongs to this update.
// An absent output or error text clears the earlier one, so a part that moves from an error to a
// result does not keep the old message.
void ToolUpdate::apply(AssistantToolPart& part) const {
    part.state = state;
    part.input = input;
    part.output = output;
    part.errorText = errorText;
    part.preliminary = preliminary;
    if (title) {
        part.title = title;
    }
    // Only a dynamic part takes its tool name from the update; other parts keep the name they were
    // made with.
    if (part.isDynamic) {
        part.toolName = toolName;
        if (rawInput) {
            part.rawInput = rawInput;
        }
    } else {
        part.rawInput = rawInput;
    }
    // Comes last so that it works on the part's new values, not on a half-applied update.
    part.refreshRendering();
}

AssistantToolPart ToolUpdate::makePart(bool isDynamic) const {
    AssistantToolPart part;
    part.toolCallId = toolCallId;
    part.toolName = toolName;
    part.isDynamic = isDynamic;
    part.title = title;
    part.state = state;
    part.input = input;
    part.output = output;
    part.rawInput = rawInput;
    part.errorText = errorText;
    part.preliminary = preliminary;
    part.refreshRendering();
    return part;
}

} // namespace korvane
