#pragma once

#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneCore/assistant/AssistantChatSummary.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantEntityImage.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::Text {
class TimeZone;
}

namespace korvane {

// What the entity cards, the library picker and the sidebar write for the assistant's entities and
// saved chats. Pure; any thread.
namespace TobrinEntityTexts {

// The entity's own title trimmed, else its kind's word ("Photo", "Journey"); never empty.
std::string title(const AssistantEntity& entity);
// The entity's facts joined by " · ", dates in US English in the zone; none when it has none.
std::optional<std::string> subtitle(const AssistantEntity& entity, const Text::TimeZone& zone);
// The picture the entity is shown by, if any.
std::optional<AssistantEntityImage> picture(const AssistantEntity& entity);
// "1 photo", "12 photos"; none below 1.
std::optional<std::string> photoCountText(std::int64_t count);
// Where a renamed chat stands in the list: its time of change before the rename, as long as the
// service has none newer than the rename's own. A rename is no news: the chat keeps its place
// (and its day's heading) until something is said in it.
struct KeptPlace {
    AssistantChatSummary::Date before;
    AssistantChatSummary::Date renamedAt;
    bool operator==(const KeptPlace&) const = default;
};

// The sidebar's entries: the first of each id, newest first (equal times in their order), blank
// titles as "New chat", a renamed chat at its kept place.
std::vector<SidebarChatsModel::Entry> sidebarEntries(const std::vector<AssistantChatSummary>& summaries,
                                                     const std::map<std::string, KeptPlace>& kept = {});

} // namespace TobrinEntityTexts

} // namespace korvane
