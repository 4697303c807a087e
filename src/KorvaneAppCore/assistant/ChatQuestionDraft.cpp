/*
 * Keeps one draft per question id and turns the drafts into the answers to send. answersFor looks
 * up, cleans and filters them in question order, and hasAnswers runs that same path, so the two
 * cannot disagree.
 */
#include "KorvaneAppCore/assistant/ChatQuestionDraft.h"

#include "KorvaneHome/text/WhiteSpace.h"

namespace korvane {

ChatQuestionDraft::Answer ChatQuestionDraft::answer(std::string_view questionId) const {
    // The map's transparent comparator lets the view be searched for without building a string.
    const auto found = answers.find(questionId);
    return found == answers.end() ? Answer{} : found->second;
}

void ChatQuestionDraft::setAnswer(std::string questionId, Answer answer) {
    answers.insert_or_assign(std::move(questionId), std::move(answer));
}

std::vector<AssistantQuestionAnswer>
ChatQuestionDraft::answersFor(const std::vector<AssistantQuestion>& questions) const {
    std::vector<AssistantQuestionAnswer> out;
    for (const auto& question : questions) {
        // This is a copy, so moving its choices out below leaves the stored draft whole.
        Answer draft = answer(question.id);
        AssistantQuestionAnswer sent{question.id,
                                     question.kind == AssistantQuestion::Kind::text
                                         ? std::vector<std::string>{}
                                         : std::move(draft.choices),
                                     std::string(trimWhiteSpaceAndNewlines(draft.text))};
        // Judged after trimming, so text of spaces alone counts as empty.
        if (sent.isAnswered()) {
            out.push_back(std::move(sent));
        }
    }
    return out;
}

bool ChatQuestionDraft::hasAnswers(const std::vector<AssistantQuestion>& questions) const {
    return !answersFor(questions).empty();
}

} // namespace korvane
