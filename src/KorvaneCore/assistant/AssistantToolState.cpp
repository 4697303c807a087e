/*
 * Translates tool call states to and from their wire words through one table searched in both
 * directions, so a single row serves reading and writing.
 */
#include "KorvaneCore/assistant/AssistantToolState.h"

#include <utility>

namespace korvane {

namespace {

constexpr std::pair<AssistantToolState::Case, std::string_view> wireValues[] = {
    {AssistantToolState::Case::inputStreaming, "input-streaming"},
    {AssistantToolState::Case::inputAvailable, "input-available"},
    {AssistantToolState::Case::outputAvailable, "output-available"},
    {AssistantToolState::Case::outputError, "output-error"},
    {AssistantToolState::Case::approvalRequested, "approval-requested"},
    {AssistantToolState::Case::approvalResponded, "approval-responded"},
    {AssistantToolState::Case::outputDenied, "output-denied"},
};

} // namespace

AssistantToolState AssistantToolState::fromWireValue(std::string_view wireValue) {
    for (const auto& [named, word] : wireValues) {
        if (word == wireValue) {
            return AssistantToolState(named);
        }
    }
    return unknown(std::string(wireValue));
}

AssistantToolState AssistantToolState::unknown(std::string wireValue) {
    AssistantToolState state(Case::unknown);
    state.unknown_ = std::move(wireValue);
    return state;
}

// `Case::unknown` has no row in the table, so the search falls through to the stored word:
// "paused", read by `fromWireValue`, comes back out as "paused". A state made directly from
// `Case::unknown` has no stored word and gives an empty string.
std::string AssistantToolState::wireValue() const {
    for (const auto& [named, word] : wireValues) {
        if (named == case_) {
            return std::string(word);
        }
    }
    return unknown_;
}

} // namespace korvane
