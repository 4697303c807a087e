#pragma once

#include "KorvaneCore/assistant/AssistantEffort.h"
#include "KorvaneCore/assistant/AssistantMode.h"
#include "KorvaneCore/assistant/AssistantTurnLocation.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What one turn posts: the chat model, the chat it continues, what goes with it, and the new
// user message (earlier ones are named by the chat id, never sent again). Stores what it is
// given: nothing is checked, trimmed or de-duplicated.
struct AssistantTurnRequest {
    static constexpr std::string_view defaultPath = "/chat";

    std::string model;
    std::string path;
    std::optional<std::string> chatId;
    std::optional<std::vector<std::int64_t>> skillIds;
    std::optional<std::vector<std::string>> attachmentIds;
    std::optional<AssistantMode> mode;
    std::optional<AssistantEffort> effort;
    std::optional<std::string> imageModel;
    std::optional<AssistantTurnLocation> location;
    std::vector<AssistantUIMessage> messages;

    AssistantTurnRequest(std::string model, std::string path, std::optional<std::string> chatId,
                         std::optional<std::vector<std::int64_t>> skillIds,
                         std::optional<std::vector<std::string>> attachmentIds,
                         std::optional<AssistantMode> mode, std::optional<AssistantEffort> effort,
                         std::optional<std::string> imageModel, std::optional<AssistantTurnLocation> location,
                         std::vector<AssistantUIMessage> messages);
    // The form every turn is sent in: one new message.
    AssistantTurnRequest(std::string model, std::string path, std::optional<std::string> chatId,
                         std::optional<std::vector<std::int64_t>> skillIds,
                         std::optional<std::vector<std::string>> attachmentIds,
                         std::optional<AssistantMode> mode, std::optional<AssistantEffort> effort,
                         std::optional<std::string> imageModel, std::optional<AssistantTurnLocation> location,
                         AssistantUIMessage message);

    // The request's object. Empty texts and lists are left out like absent ones, and nothing is
    // ever written as null: the server reads a null as a value.
    JSONValue json() const;
    // The POST body: keys sorted at every level and slashes as they are, so the same request
    // always gives the same bytes. Throws Error for a number JSON cannot hold (a location made
    // by hand from a NaN), which would otherwise go out as null.
    std::string jsonBody() const;

    bool operator==(const AssistantTurnRequest&) const = default;
};

template <> struct JSONCoder<AssistantTurnRequest> {
    static JSONValue encode(const AssistantTurnRequest& request) { return request.json(); }
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantTurnRequest> {
    std::size_t operator()(const korvane::AssistantTurnRequest& v) const {
        const auto effort = v.effort ? std::optional(korvane::wireWord(*v.effort)) : std::nullopt;
        // A list's presence takes part apart from its elements: an absent and an empty list differ.
        const std::vector<std::int64_t> noSkills;
        const std::vector<std::string> noAttachments;
        return korvane::hashValues(v.model, v.path, v.chatId, v.skillIds.has_value(),
                                   v.skillIds.value_or(noSkills), v.attachmentIds.has_value(),
                                   v.attachmentIds.value_or(noAttachments), v.mode, effort, v.imageModel,
                                   v.location, v.messages);
    }
};
