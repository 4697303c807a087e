/*
 * Works out how each choice call stands from the conversation alone, and supplies the question and
 * reply text around it. The state map is built by walking the messages in order and looking ahead
 * from each call to the next user message. hasOpenChoice then looks calls up in that map by id, so
 * the map has to be built from the current messages first.
 */
#include "KorvaneCore/assistant/AssistantChoice.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <algorithm>
#include <set>

namespace korvane {

namespace {

// An absent value, a question that is not a string and a blank one all give none, which lets
// question() move on from the output to the input.
std::optional<std::string> trimmedQuestion(const std::optional<JSONValue>& value) {
    if (!value) {
        return std::nullopt;
    }
    if (const JSONValue* question = (*value)["question"]; question && question->stringValue()) {
        return trimmedNonEmpty(*question->stringValue());
    }
    return std::nullopt;
}

} // namespace

namespace AssistantChoice {

bool isChooseTool(const AssistantToolPart& part) {
    // A dynamic tool of the same name does not count as a choice call.
    return !part.isDynamic && part.toolName == toolName;
}

std::optional<std::string> question(const AssistantToolPart& part) {
    if (auto fromOutput = trimmedQuestion(part.output)) {
        return fromOutput;
    }
    return trimmedQuestion(part.input);
}

bool hasOpenChoice(const AssistantUIMessage& message,
                   const std::map<std::string, AssistantChoiceState>& states) {
    for (const auto& part : message.parts) {
        const AssistantToolPart* tool = part.toolPart();
        if (!tool || !isChooseTool(*tool)) {
            continue;
        }
        // A call missing from the map, such as one without output yet, is not open.
        if (auto found = states.find(tool->toolCallId);
            found != states.end() && found->second.kind == AssistantChoiceState::Case::open) {
            return true;
        }
    }
    return false;
}

std::string message(const AssistantContextRefData& ref, std::string_view format) {
    std::string label = trimmedNonEmpty(ref.label).value_or("#" + std::to_string(ref.id));
    std::string out(format);
    // Only the first placeholder is replaced, and a format without one is returned unchanged.
    if (auto at = out.find("%@"); at != std::string::npos) {
        out.replace(at, 2, label);
    }
    return out;
}

} // namespace AssistantChoice

std::map<std::string, AssistantChoiceState>
AssistantChoiceState::of(const std::vector<AssistantUIMessage>& messages,
                         const std::optional<AssistantUIMessage>& live) {
    std::vector<const AssistantUIMessage*> all;
    for (const auto& message : messages) {
        all.push_back(&message);
    }
    // A live reply already stored under its id is left out, so the stored copy counts. Otherwise
    // it goes last, where no user message can follow it, so its choices come out open.
    if (live &&
        std::none_of(messages.begin(), messages.end(), [&](const auto& m) { return m.id == live->id; })) {
        all.push_back(&*live);
    }

    std::map<std::string, AssistantChoiceState> states;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->role != AssistantUIMessage::Role::assistant) {
            continue;
        }
        for (const auto& part : all[i]->parts) {
            const AssistantToolPart* tool = part.toolPart();
            if (!tool || !AssistantChoice::isChooseTool(*tool) ||
                tool->state.kind() != AssistantToolState::Case::outputAvailable || !tool->rendering) {
                continue;
            }
            std::set<std::string> offered;
            for (const auto& entity : tool->rendering->entities) {
                if (auto ref = entity.contextRef()) {
                    offered.insert(ref->key());
                }
            }
            // A call with nothing to pick gets no entry at all, rather than an open one.
            if (offered.empty()) {
                continue;
            }
            const AssistantUIMessage* reply = nullptr;
            // Only the first user message after the call decides. If it carries no offered
            // reference the call is skipped, even when a later message does.
            for (std::size_t j = i + 1; j < all.size() && !reply; ++j) {
                if (all[j]->role == AssistantUIMessage::Role::user) {
                    reply = all[j];
                }
            }
            AssistantChoiceState state = open();
            if (reply) {
                // Skipped stands unless a reference matches, and the reply's order decides between
                // several: with photo:1 and photo:2 offered, a reply carrying photo:9, photo:2,
                // photo:1 chooses photo:2.
                state = skipped();
                for (const auto& ref : reply->contextRefs()) {
                    if (offered.contains(ref.key())) {
                        state = chosen(ref.key());
                        break;
                    }
                }
            }
            // If a call id occurs twice, the later occurrence wins.
            states.insert_or_assign(tool->toolCallId, std::move(state));
        }
    }
    return states;
}

} // namespace korvane
