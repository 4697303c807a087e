/*
 * Folds a message's parts into display groups in a single pass, merging adjacent reasoning parts
 * into the group last added.
 */
#include "KorvaneCore/assistant/AssistantPartGrouping.h"

namespace korvane::AssistantPartGrouping {

std::vector<AssistantPartGroup> groups(const AssistantUIMessage& message) {
    return groups(message.parts, message.id);
}

std::vector<AssistantPartGroup> groups(const std::vector<AssistantMessagePart>& parts,
                                       std::string_view prefix) {
    std::vector<AssistantPartGroup> out;
    // True only while the part just before was reasoning. A part that yields no group still ends
    // the run: with prefix "m", reasoning, some other part, reasoning gives "m-0" and "m-2", not
    // one merged group.
    bool afterReasoning = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const AssistantMessagePart& part = parts[i];
        std::string id = prefix.empty() ? std::to_string(i) : std::string(prefix) + "-" + std::to_string(i);
        if (part.as<AssistantTextPart>() || part.toolPart()) {
            out.push_back({AssistantPartGroup::Part{std::move(id), part}});
            afterReasoning = false;
        } else if (const auto* r = part.as<AssistantReasoningPart>()) {
            auto* last = afterReasoning && !out.empty()
                             ? std::get_if<AssistantPartGroup::Reasoning>(&out.back().value)
                             : nullptr;
            if (last) {
                // Empty reasoning adds no blank lines, but its streaming flag and dates still
                // count below.
                if (!r->text.empty()) {
                    if (!last->text.empty()) {
                        last->text += "\n\n";
                    }
                    last->text += r->text;
                }
                last->isStreaming = r->isStreaming;
                // The run keeps the first start known and the latest end. A part that streams
                // without an end clears the earlier end, as the run is open again.
                if (!last->startedAt) {
                    last->startedAt = r->startedAt;
                }
                if (r->endedAt) {
                    last->endedAt = r->endedAt;
                } else if (r->isStreaming) {
                    last->endedAt.reset();
                }
            } else {
                out.push_back({AssistantPartGroup::Reasoning{std::move(id), r->text, r->isStreaming,
                                                             r->startedAt, r->endedAt}});
            }
            afterReasoning = true;
        } else {
            afterReasoning = false;
        }
    }
    return out;
}

} // namespace korvane::AssistantPartGrouping
