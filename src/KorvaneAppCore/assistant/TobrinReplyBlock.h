#pragma once

#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// One block of an assistant reply as the transcript shows it: the model's thinking, a run of tool
// steps, a text, the entities the steps found, questions, a choice or a picture. Identifiers come
// from the message's id and the positions of its parts, so they stay put while a reply streams.
struct TobrinReplyBlock {
    // One tool call of a run, as a line.
    struct Step {
        enum class State { running, done, failed };
        std::string id;
        std::string text;
        State state = State::running;
        std::optional<std::string> detail; // the tool's failure message

        bool operator==(const Step&) const = default;
    };

    struct Thinking {
        std::string id;
        std::string text;
        bool isStreaming = false;
        std::optional<std::int64_t> seconds; // how long it took, at least 1
        bool operator==(const Thinking&) const = default;
    };
    struct Steps {
        std::string id;
        std::vector<Step> steps;
        bool operator==(const Steps&) const = default;
    };
    struct Text {
        std::string id;
        std::string text;
        bool isStreaming = false;
        bool operator==(const Text&) const = default;
    };
    struct Entities {
        std::string id;
        std::vector<AssistantEntity> entities;
        bool operator==(const Entities&) const = default;
    };
    struct Questions {
        std::string id;
        AssistantToolPart part;
        bool operator==(const Questions&) const = default;
    };
    struct Choice {
        std::string id;
        AssistantToolPart part;
        bool operator==(const Choice&) const = default;
    };
    struct Picture {
        std::string id;
        AssistantToolPart part;
        std::string messageID; // the message that holds the picture
        bool operator==(const Picture&) const = default;
    };

    using Value = std::variant<Thinking, Steps, Text, Entities, Questions, Choice, Picture>;
    Value value;

    const std::string& id() const {
        return std::visit([](const auto& block) -> const std::string& { return block.id; }, value);
    }

    // A tool call with a picture card is a picture; its step lines are the text table's.
    static std::vector<TobrinReplyBlock> blocks(const AssistantUIMessage& message);
    // The entities without repeats by entity id, the first kept, in order.
    static std::vector<AssistantEntity> uniqueEntities(const std::vector<AssistantEntity>& entities);

    bool operator==(const TobrinReplyBlock&) const = default;
};

} // namespace korvane
