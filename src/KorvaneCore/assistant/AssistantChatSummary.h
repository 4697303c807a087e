#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <chrono>
#include <string>

namespace korvane {

// One stored chat as the history list shows it. Values with the same id denote the same chat;
// equality compares every field.
struct AssistantChatSummary {
    using Date = std::chrono::system_clock::time_point;

    std::string id;    // the service's chat id
    std::string title; // as the service has it; may be empty
    Date updatedAt;

    AssistantChatSummary() = default;
    AssistantChatSummary(std::string id, std::string title, Date updatedAt);
    // The time of the last change as seconds since 1970-01-01 00:00:00 UTC, fractions kept.
    AssistantChatSummary(std::string id, std::string title, double updatedAtSecondsSince1970);

    bool operator==(const AssistantChatSummary&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantChatSummary> {
    std::size_t operator()(const korvane::AssistantChatSummary& v) const {
        return korvane::hashValues(v.id, v.title, v.updatedAt.time_since_epoch().count());
    }
};
