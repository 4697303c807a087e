#pragma once

#include "KorvaneCore/assistant/AssistantToolPart.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One question of an "askQuestions" call, normalised as it is read: a choice question keeps at
// most six non-empty options and becomes a text question when none is left.
struct AssistantQuestion {
    enum class Kind { single, multiple, text };

    std::string id;
    std::string question; // as sent, not trimmed
    Kind kind = Kind::text;
    std::vector<std::string> options; // empty for a text question

    bool operator==(const AssistantQuestion&) const = default;
};

struct AssistantQuestionAnswer {
    std::string questionId;
    std::vector<std::string> choices;
    std::string text;

    bool isAnswered() const;
    // The choices and the trimmed text, the empty ones left out, joined by ", ".
    std::string displayText() const;

    bool operator==(const AssistantQuestionAnswer&) const = default;
};

// The answers to one question call as the user sends them, in a data part of the reply.
struct AssistantQuestionAnswers {
    enum class Status { answered, skipped };

    // The record the server completes a question call with; its "answers" are read leniently.
    struct Output {
        Status status = Status::answered;
        std::vector<AssistantQuestionAnswer> answers;

        bool operator==(const Output&) const = default;
    };

    std::string toolCallId;
    Status status = Status::answered;
    std::vector<AssistantQuestionAnswer> answers; // empty when skipped

    static AssistantQuestionAnswers skipped(std::string toolCallId);

    bool operator==(const AssistantQuestionAnswers&) const = default;
};

// Where a question call stands, derived from the conversation each time.
struct AssistantQuestionState {
    enum class Case { preparing, open, answered, skipped };

    Case kind = Case::open;
    std::vector<AssistantQuestionAnswer> answers; // for `answered`

    static AssistantQuestionState of(Case kind) { return {kind, {}}; }

    // The state of every question call of the conversation by its call id; the live reply counts
    // when it is not yet among the messages.
    static std::map<std::string, AssistantQuestionState> of(const std::vector<AssistantUIMessage>& messages,
                                                            const std::optional<AssistantUIMessage>& live);

    bool operator==(const AssistantQuestionState&) const = default;
};

namespace AssistantQuestions {

inline constexpr std::string_view toolName = "askQuestions";
inline constexpr std::string_view answersDataName = "questionAnswers";
inline constexpr std::size_t maxQuestions = 4;
inline constexpr std::size_t maxOptions = 6;
inline constexpr std::size_t maxAnswerLength = 1000; // user-perceived characters

bool isQuestionsTool(const AssistantToolPart& part);
// The first four usable questions with distinct ids of a call's input. Never throws.
std::vector<AssistantQuestion> questions(const std::optional<JSONValue>& input);
// The first answer to the question, its choices kept to the offered ones and its text trimmed
// and cut; none when no answer names the question.
std::optional<AssistantQuestionAnswer> sanitizedAnswer(const AssistantQuestion& question,
                                                       const std::vector<AssistantQuestionAnswer>& answers);
std::vector<AssistantQuestionAnswer> sanitizedAnswers(const std::vector<AssistantQuestionAnswer>& answers,
                                                      const std::vector<AssistantQuestion>& questions);
bool hasPendingQuestions(const AssistantUIMessage& message,
                         const std::map<std::string, AssistantQuestionState>& states);
// One markdown line per question, "—" standing for a missing answer.
std::string answerSummary(const std::vector<AssistantQuestion>& questions,
                          const std::vector<AssistantQuestionAnswer>& answers);

} // namespace AssistantQuestions

// The answers record of a user message: the first "questionAnswers" data part, read strictly.
std::optional<AssistantQuestionAnswers> decodedQuestionAnswers(const AssistantUIMessage& message);
// The user message that carries answers: the record as data, then the readable text.
AssistantUIMessage questionAnswersMessage(std::string id, const AssistantQuestionAnswers& answers,
                                          std::string text);

template <> struct JSONCoder<AssistantQuestion> {
    static AssistantQuestion decode(const JSONValue& value);
};
template <> struct JSONCoder<AssistantQuestionAnswer> {
    static JSONValue encode(const AssistantQuestionAnswer& answer);
    static AssistantQuestionAnswer decode(const JSONValue& value);
};
template <> struct JSONCoder<AssistantQuestionAnswers::Status> {
    static JSONValue encode(AssistantQuestionAnswers::Status status);
    static AssistantQuestionAnswers::Status decode(const JSONValue& value);
};
template <> struct JSONCoder<AssistantQuestionAnswers> {
    static JSONValue encode(const AssistantQuestionAnswers& answers);
    static AssistantQuestionAnswers decode(const JSONValue& value);
};
template <> struct JSONCoder<AssistantQuestionAnswers::Output> {
    static AssistantQuestionAnswers::Output decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantQuestion> {
    std::size_t operator()(const korvane::AssistantQuestion& v) const {
        return korvane::hashValues(v.id, v.question, v.kind, v.options);
    }
};
template <> struct std::hash<korvane::AssistantQuestionAnswer> {
    std::size_t operator()(const korvane::AssistantQuestionAnswer& v) const {
        return korvane::hashValues(v.questionId, v.choices, v.text);
    }
};
template <> struct std::hash<korvane::AssistantQuestionAnswers> {
    std::size_t operator()(const korvane::AssistantQuestionAnswers& v) const {
        return korvane::hashValues(v.toolCallId, v.status, v.answers);
    }
};
template <> struct std::hash<korvane::AssistantQuestionState> {
    std::size_t operator()(const korvane::AssistantQuestionState& v) const {
        return korvane::hashValues(v.kind, v.answers);
    }
};
