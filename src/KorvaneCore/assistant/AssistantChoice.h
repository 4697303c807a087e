#pragma once

#include "KorvaneCore/assistant/AssistantContextRefData.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/ValueHash.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Where a "chooseItem" call stands. There is no answer record: the user's pick is the first
// offered reference of the first user message after the call.
struct AssistantChoiceState {
    enum class Case { open, chosen, skipped };

    Case kind = Case::open;
    std::string key; // for `chosen`: the chosen reference's key, as in photo:123

    static AssistantChoiceState open() { return {Case::open, {}}; }
    static AssistantChoiceState chosen(std::string key) { return {Case::chosen, std::move(key)}; }
    static AssistantChoiceState skipped() { return {Case::skipped, {}}; }

    // The state of every choice call that completed offering at least one referable item, by its
    // call id; the live reply counts when it is not yet among the messages.
    static std::map<std::string, AssistantChoiceState> of(const std::vector<AssistantUIMessage>& messages,
                                                          const std::optional<AssistantUIMessage>& live);

    bool operator==(const AssistantChoiceState&) const = default;
};

namespace AssistantChoice {

inline constexpr std::string_view toolName = "chooseItem";
inline constexpr std::string_view messageKey = "chat.choose.message %@";
inline constexpr std::string_view messageFormat = "I choose “%@”.";

bool isChooseTool(const AssistantToolPart& part);
// The output's trimmed "question", else the input's; none when neither has text.
std::optional<std::string> question(const AssistantToolPart& part);
bool hasOpenChoice(const AssistantUIMessage& message,
                   const std::map<std::string, AssistantChoiceState>& states);
// The reply text: the format with its placeholder replaced by the trimmed label, or "#" and the
// id when the label is blank.
std::string message(const AssistantContextRefData& ref, std::string_view format);

} // namespace AssistantChoice

} // namespace korvane

template <> struct std::hash<korvane::AssistantChoiceState> {
    std::size_t operator()(const korvane::AssistantChoiceState& v) const {
        return v.kind == korvane::AssistantChoiceState::Case::chosen
                   ? korvane::hashValues(1, v.key)
                   : korvane::hashValues(static_cast<int>(v.kind));
    }
};
