#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <array>
#include <optional>
#include <string_view>

namespace korvane {

// How hard a chat model reasons over a turn. Travels as its wire word ("low", "medium", "high").
enum class AssistantEffort { low, medium, high };

inline constexpr std::array<AssistantEffort, 3> allAssistantEfforts{
    AssistantEffort::low, AssistantEffort::medium, AssistantEffort::high};

std::string_view wireWord(AssistantEffort effort);
// The effort of a wire word, matched exactly (no other letter case); none for any other text.
std::optional<AssistantEffort> assistantEffort(std::string_view wireWord);

// A single string, the wire word; any other value fails as corrupted data.
template <> struct JSONCoder<AssistantEffort> {
    static JSONValue encode(AssistantEffort value);
    static AssistantEffort decode(const JSONValue& value);
};

} // namespace korvane
