/*
 * Builds the rows of a transcript from the stored messages, the reply still streaming and a flag
 * that one is awaited. rows() drops what isShown() rejects, wraps the rest as User or Reply, and
 * adds the live reply and the waiting sign last; id() then derives a row's identity from the
 * variant it holds.
 */
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <unordered_set>

namespace korvane {

std::string TobrinTranscriptRow::id() const {
    if (const auto* user = std::get_if<User>(&value)) {
        return "user:" + user->message.id;
    }
    if (const auto* reply = std::get_if<Reply>(&value)) {
        // isLive is left out of the identity, so a reply keeps the same one when it passes from
        // live to stored.
        return "reply:" + reply->message.id;
    }
    // A constant is enough, because rows() adds at most one waiting sign.
    return "awaiting";
}

bool TobrinTranscriptRow::isShown(const AssistantUIMessage& message) {
    switch (message.role) {
    case AssistantUIMessage::Role::user:
        return true;
    case AssistantUIMessage::Role::assistant:
        return message.hasContent() || !message.fileParts().empty();
    case AssistantUIMessage::Role::system:
        break;
    }
    return false;
}

std::vector<TobrinTranscriptRow> TobrinTranscriptRow::rows(const std::vector<AssistantUIMessage>& messages,
                                                           const std::optional<AssistantUIMessage>& live,
                                                           bool awaiting) {
    std::vector<TobrinTranscriptRow> rows;
    std::unordered_set<std::string> shownIds;
    auto rowOf = [](const AssistantUIMessage& message, bool isLive) -> TobrinTranscriptRow {
        if (message.role == AssistantUIMessage::Role::user) {
            return {User{message}};
        }
        return {Reply{message, isLive}};
    };
    // isShown() is tested before the id is recorded, so an empty copy does not claim the id and a
    // later copy with content still shows.
    for (const auto& message : messages) {
        // A message stored twice (a reload racing a reply) shows at its first place only.
        if (isShown(message) && shownIds.insert(message.id).second) {
            rows.push_back(rowOf(message, false));
        }
    }
    bool liveShown = live && isShown(*live);
    // When the stored messages already show this id, the stored row stands and the live copy is
    // dropped.
    if (liveShown && !shownIds.contains(live->id)) {
        rows.push_back(rowOf(*live, true));
    }
    // A live reply with nothing to show brings the sign even when awaiting is false.
    if (awaiting || (live && !liveShown)) {
        rows.push_back({Awaiting{}});
    }
    return rows;
}

} // namespace korvane
