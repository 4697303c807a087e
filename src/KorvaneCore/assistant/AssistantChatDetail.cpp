/*
 * Builds a stored chat from its parts, with the time given either as a clock instant or as seconds
 * since 1970. The second form converts the number and delegates to the first, so the member
 * initialisation is written once.
 */
#include "KorvaneCore/assistant/AssistantChatDetail.h"

#include "KorvaneCore/json/SecondsSince1970.h"

#include <utility>

namespace korvane {

AssistantChatDetail::AssistantChatDetail(std::string id, std::string title, std::string model,
                                         std::string messagesJSON, Date updatedAt)
    : id(std::move(id))
    , title(std::move(title))
    , model(std::move(model))
    , messagesJSON(std::move(messagesJSON))
    , updatedAt(updatedAt) {}

AssistantChatDetail::AssistantChatDetail(std::string id, std::string title, std::string model,
                                         std::string messagesJSON, double updatedAtSecondsSince1970)
    : AssistantChatDetail(std::move(id), std::move(title), std::move(model), std::move(messagesJSON),
                          dateFromSecondsSince1970(updatedAtSecondsSince1970)) {}

} // namespace korvane
