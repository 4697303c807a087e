/*
 * Builds a history-list entry from its parts. The constructor that takes seconds converts them to
 * a clock instant and delegates to the other, which fills the members.
 */
#include "KorvaneCore/assistant/AssistantChatSummary.h"

#include "KorvaneCore/json/SecondsSince1970.h"

#include <utility>

namespace korvane {

AssistantChatSummary::AssistantChatSummary(std::string id, std::string title, Date updatedAt)
    : id(std::move(id))
    , title(std::move(title))
    , updatedAt(updatedAt) {}

AssistantChatSummary::AssistantChatSummary(std::string id, std::string title,
                                           double updatedAtSecondsSince1970)
    : AssistantChatSummary(std::move(id), std::move(title),
                           dateFromSecondsSince1970(updatedAtSecondsSince1970)) {}

} // namespace korvane
