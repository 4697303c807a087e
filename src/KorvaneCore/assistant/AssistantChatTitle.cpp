/*
 * Trims a text, collapses its white space and cuts it by grapheme count; user messages go through
 * the same steps part by part until one gives a title.
 */
#include "KorvaneCore/assistant/AssistantChatTitle.h"

#include "KorvaneCore/json/TrimmedNonEmpty.h"
#include "Text/Regex.h"
#include "Text/Text.h"

namespace korvane::AssistantChatTitle {

std::optional<std::string> fromText(std::string_view text) {
    static const Text::Regex whiteRun(R"([\p{White_Space}]+)");
    std::optional<std::string> trimmed = trimmedNonEmpty(text);
    if (!trimmed) {
        return std::nullopt;
    }
    // When the replacement gives no result, the trimmed text is used as it stands.
    std::string cleaned = whiteRun.replacingMatches(*trimmed, " ").value_or(*trimmed);
    if (Text::graphemeCount(cleaned) <= maxLength) {
        return cleaned;
    }
    // The ellipsis comes on top of the limit: 70 characters become 64 plus "…".
    return std::string(Text::graphemePrefix(cleaned, maxLength)) + "…";
}

std::optional<std::string> fromMessages(const std::vector<AssistantUIMessage>& messages) {
    for (const auto& message : messages) {
        if (message.role != AssistantUIMessage::Role::user) {
            continue;
        }
        for (const auto& part : message.parts) {
            if (const auto* text = part.as<AssistantTextPart>()) {
                // A blank part gives no title, so the search moves on.
                if (auto title = fromText(text->text)) {
                    return title;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace korvane::AssistantChatTitle
