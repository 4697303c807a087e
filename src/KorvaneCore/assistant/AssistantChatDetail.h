#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <chrono>
#include <string>

namespace korvane {

// One stored chat as it is opened. Its messages stay the service's JSON text until the chat is
// shown, and are handed on exactly as they came.
struct AssistantChatDetail {
    using Date = std::chrono::system_clock::time_point;

    std::string id;
    std::string title; // may be empty
    std::string model; // the chat model the chat used
    std::string messagesJSON;
    Date updatedAt;

    AssistantChatDetail() = default;
    AssistantChatDetail(std::string id, std::string title, std::string model, std::string messagesJSON,
                        Date updatedAt);
    AssistantChatDetail(std::string id, std::string title, std::string model, std::string messagesJSON,
                        double updatedAtSecondsSince1970);

    bool operator==(const AssistantChatDetail&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantChatDetail> {
    std::size_t operator()(const korvane::AssistantChatDetail& v) const {
        return korvane::hashValues(v.id, v.title, v.model, v.messagesJSON,
                                   v.updatedAt.time_since_epoch().count());
    }
};
