#pragma once

#include "KorvaneCore/assistant/AssistantToolPart.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// A tool call whose input is still streaming, as the stream reducer keeps it per call id.
struct PartialToolCall {
    std::string text; // the input text received so far
    std::string toolName;
    bool dynamic = false;
    std::optional<std::string> title;

    // One "tool-input-delta": the text grows and the part shows it, back in `inputStreaming`.
    void appendDelta(std::string_view delta, AssistantToolPart& part);
    // The same for a call that has no part yet: the part made from this record.
    AssistantToolPart appendDelta(std::string_view delta, std::string toolCallId);

    bool operator==(const PartialToolCall&) const = default;
};

} // namespace korvane
