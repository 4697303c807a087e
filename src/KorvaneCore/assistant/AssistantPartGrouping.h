#pragma once

#include "KorvaneCore/assistant/AssistantMessagePart.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/ValueHash.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane {

// One display group of a reply: a run of reasoning folded together, or one text or tool part.
struct AssistantPartGroup {
    using Date = std::chrono::system_clock::time_point;

    struct Reasoning {
        std::string id;
        std::string text;
        bool isStreaming = false;
        std::optional<Date> startedAt;
        std::optional<Date> endedAt;

        bool operator==(const Reasoning&) const = default;
    };
    struct Part {
        std::string id;
        AssistantMessagePart part;

        bool operator==(const Part&) const = default;
    };

    std::variant<Reasoning, Part> value;

    const std::string& id() const {
        return std::visit([](const auto& group) -> const std::string& { return group.id; }, value);
    }

    bool operator==(const AssistantPartGroup&) const = default;
};

// How the transcript groups a message's parts. A group's identifier is the message's and the
// position of its first part among all parts, so it stays put while a streamed reply grows.
namespace AssistantPartGrouping {

std::vector<AssistantPartGroup> groups(const AssistantUIMessage& message);
std::vector<AssistantPartGroup> groups(const std::vector<AssistantMessagePart>& parts,
                                       std::string_view prefix);

} // namespace AssistantPartGrouping

} // namespace korvane

template <> struct std::hash<korvane::AssistantPartGroup> {
    std::size_t operator()(const korvane::AssistantPartGroup& v) const {
        if (const auto* r = std::get_if<korvane::AssistantPartGroup::Reasoning>(&v.value)) {
            auto count = [](const auto& date) {
                return date ? std::optional(date->time_since_epoch().count()) : std::nullopt;
            };
            return korvane::hashValues(0, r->id, r->text, r->isStreaming, count(r->startedAt),
                                       count(r->endedAt));
        }
        const auto& p = std::get<korvane::AssistantPartGroup::Part>(v.value);
        return korvane::hashValues(1, p.id, p.part);
    }
};
