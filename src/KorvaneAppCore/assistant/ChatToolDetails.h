#pragma once

#include "KorvaneAppCore/assistant/ChatToolPresentation.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>

namespace korvane {

// The request and result view of one tool call: what was asked, what came back, why it failed.
struct ChatToolDetails {
    std::optional<JSONValue> request;
    std::optional<std::string> requestText; // the raw input, when there is no JSON to show
    std::optional<JSONValue> result;
    std::optional<std::string> errorText;
    bool failed = false;

    ChatToolDetails() = default;
    ChatToolDetails(const AssistantToolPart& part, const ChatToolPresentation& presentation);
    // The request side alone: no result, no error, not failed.
    static ChatToolDetails requestOnly(const AssistantToolPart& part);

    bool isEmpty() const noexcept { return !request && !requestText && !result && !errorText && !failed; }

    bool operator==(const ChatToolDetails&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::ChatToolDetails> {
    std::size_t operator()(const korvane::ChatToolDetails& v) const {
        return korvane::hashValues(v.request, v.requestText, v.result, v.errorText, v.failed);
    }
};
