#pragma once

#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// One row of the transcript: a user's message, an assistant's reply, or the sign that a reply is
// on its way.
struct TobrinTranscriptRow {
    struct User {
        AssistantUIMessage message;
        bool operator==(const User&) const = default;
    };
    struct Reply {
        AssistantUIMessage message;
        bool isLive = false; // the reply still streaming
        bool operator==(const Reply&) const = default;
    };
    struct Awaiting {
        bool operator==(const Awaiting&) const = default;
    };

    using Value = std::variant<User, Reply, Awaiting>;
    Value value;

    // "user:" or "reply:" and the message's id, or "awaiting".
    std::string id() const;

    // The rows of a conversation: each message shown once, at its first place, then the live
    // reply, then the waiting sign while a reply is awaited or the live one has nothing to show.
    static std::vector<TobrinTranscriptRow> rows(const std::vector<AssistantUIMessage>& messages,
                                                 const std::optional<AssistantUIMessage>& live,
                                                 bool awaiting);
    // A user's message always; an assistant's once it has content or files; a system's never.
    static bool isShown(const AssistantUIMessage& message);

    bool operator==(const TobrinTranscriptRow&) const = default;
};

} // namespace korvane
