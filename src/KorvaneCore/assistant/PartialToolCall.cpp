#include "KorvaneCore/assistant/PartialToolCall.h"

#include <utility>

namespace korvane {

void PartialToolCall::appendDelta(std::string_view delta, AssistantToolPart& part) {
    text += delta;
    part.inputText = text;
    // A call whose input streams again shows nothing of what it had reached: that rendering
    // spoke of an input or output that is being replaced.
    if (part.state.kind() != AssistantToolState::Case::inputStreaming) {
        part.state = AssistantToolState::Case::inputStreaming;
        part.rendering.reset();
    }
}

AssistantToolPart PartialToolCall::appendDelta(std::string_view delta, std::string toolCallId) {
    AssistantToolPart part;
    part.toolCallId = std::move(toolCallId);
    part.toolName = toolName;
    part.isDynamic = dynamic;
    part.title = title;
    appendDelta(delta, part);
    return part;
}

} // namespace korvane
