/*
 * Converts efforts to wire words and back by searching one table, which the JSON coder also goes
 * through, so the two directions cannot disagree. A new effort needs an entry in that table as
 * well as in the header's list.
 */
#include "KorvaneCore/assistant/AssistantEffort.h"

#include <string>
#include <utility>

namespace korvane {

namespace {

constexpr std::pair<AssistantEffort, std::string_view> words[] = {
    {AssistantEffort::low, "low"},
    {AssistantEffort::medium, "medium"},
    {AssistantEffort::high, "high"},
};

} // namespace

std::string_view wireWord(AssistantEffort effort) {
    for (const auto& [e, word] : words) {
        if (e == effort) {
            return word;
        }
    }
    // Reached only by a value without a table entry, which would then be written as "medium" with
    // no error.
    return "medium";
}

std::optional<AssistantEffort> assistantEffort(std::string_view wireWord) {
    for (const auto& [e, word] : words) {
        if (word == wireWord) {
            return e;
        }
    }
    return std::nullopt;
}

JSONValue JSONCoder<AssistantEffort>::encode(AssistantEffort value) {
    return std::string(wireWord(value));
}

AssistantEffort JSONCoder<AssistantEffort>::decode(const JSONValue& value) {
    const std::string* text = value.stringValue();
    if (!text) {
        throw JSONValue::DecodingError("Expected to decode String");
    }
    // An unknown word is an error here; no default effort replaces it.
    if (auto effort = assistantEffort(*text)) {
        return *effort;
    }
    throw JSONValue::DecodingError("Cannot initialize AssistantEffort from invalid String value " + *text);
}

} // namespace korvane
