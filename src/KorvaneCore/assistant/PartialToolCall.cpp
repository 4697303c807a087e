#include "KorvaneCore/assistant/PartialToolCall.h"

#include <utility>

namespace korvane {

void PartialToolCall::appendDelta(std::string_view delta, AssistantToolPart& part) {
    text += delta;
    part.inputText = text;
    part.state = AssistantToolState::Case::inputStreaming;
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
