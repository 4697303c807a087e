#pragma once

#include "KorvaneCore/assistant/AssistantQuestions.h"
#include "KorvaneCore/json/ValueHash.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The answers to one askQuestions call while the user composes them on the question card,
// keyed by question id, and what of them is sent.
struct ChatQuestionDraft {
    struct Answer {
        std::vector<std::string> choices; // the picked option texts, in the card's order
        std::string text;                 // a text question's answer, or the user's own answer
        bool showsOther = false;          // whether the card shows the field for it; never sent

        bool operator==(const Answer&) const = default;
    };

    std::map<std::string, Answer, std::less<>> answers;

    // The stored answer, or a blank one.
    Answer answer(std::string_view questionId) const;
    void setAnswer(std::string questionId, Answer answer);
    // Starts from the stored or blank answer and always stores the result.
    template <class Change> void changeAnswer(const std::string& questionId, Change&& change) {
        Answer current = answer(questionId);
        std::forward<Change>(change)(current);
        setAnswer(questionId, std::move(current));
    }

    // One answer per answered question, in question order, its text trimmed; a text question
    // sends no choices. Blank questions are left out.
    std::vector<AssistantQuestionAnswer> answersFor(const std::vector<AssistantQuestion>& questions) const;
    bool hasAnswers(const std::vector<AssistantQuestion>& questions) const;

    bool operator==(const ChatQuestionDraft&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::ChatQuestionDraft::Answer> {
    std::size_t operator()(const korvane::ChatQuestionDraft::Answer& v) const {
        return korvane::hashValues(v.choices, v.text, v.showsOther);
    }
};

template <> struct std::hash<korvane::ChatQuestionDraft> {
    std::size_t operator()(const korvane::ChatQuestionDraft& v) const {
        std::size_t seed = v.answers.size();
        for (const auto& [id, answer] : v.answers) {
            korvane::hashCombine(seed, id, answer);
        }
        return seed;
    }
};
