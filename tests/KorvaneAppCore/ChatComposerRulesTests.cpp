/*
 * Checks the rules behind the chat's input field that need no service or loop: finding a slash
 * token at the end of a draft and filtering skills by it, and turning a half-filled question form
 * into answers to send. Both parts work on plain values. A query found in the draft is what the
 * filter takes, and a draft of answers is read against the list of questions, which decides order
 * and what counts.
 */
#include "KorvaneAppCore/assistant/ChatQuestionDraft.h"
#include "KorvaneAppCore/assistant/ChatSkillQuery.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unordered_set>

using namespace korvane;

namespace {

TEST(ChatSkillQuery, TheTokenIsTheLastWordWhenItStartsWithASlash) {
    struct Case {
        std::string draft;
        std::optional<std::string> query;
        std::string withoutToken;
    };
    // An empty query differs from none: "/" alone is a token that filters nothing out, while "/sum
    // " has no token because white space ended it. Removing the token keeps the white space before
    // it, so "please /sum" becomes "please ".
    const Case cases[] = {
        {"/", "", ""},
        {"please /sum", "sum", "please "},
        {"please /", "", "please "},
        {"a/b", std::nullopt, "a/b"},
        {"due 12/05", std::nullopt, "due 12/05"},
        {"/sum ", std::nullopt, "/sum "},
        {"/sum\n", std::nullopt, "/sum\n"},
        {"/one and /two", "two", "/one and "},
        {"line\n/tr", "tr", "line\n"},
        // A no-break space before the slash is white space too.
        {"x\u00a0/é", "é", "x\u00a0"},
        // A slash with a combining mark is no slash.
        {"go /\u0338", std::nullopt, "go /\u0338"},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        EXPECT_EQ(ChatSkillQuery::query(c.draft), c.query);
        EXPECT_EQ(ChatSkillQuery::removingToken(c.draft), c.withoutToken);
        // All three functions must agree on whether there is a token.
        EXPECT_EQ(ChatSkillQuery::tokenStart(c.draft).has_value(), c.query.has_value());
    }
}

TEST(ChatSkillQuery, NameMatchesComeBeforeSlugMatches) {
    const AssistantSkillOption bySlug{1, "summarize", "Digest", "Makes it short"};
    const AssistantSkillOption byName{2, "digest", "Summary", "Tells it all"};
    const AssistantSkillOption both{3, "sum-up", "Sum up", ""};
    const AssistantSkillOption none{4, "translate", "Translate", "summing nothing"};
    const std::vector skills{bySlug, byName, both, none};

    // The query is trimmed and matched without regard to case. Name matches keep their list order,
    // then come those matching by slug alone; "Sum up" matches both ways but is listed once.
    EXPECT_EQ(ChatSkillQuery::filter(skills, "  SUM \n"), (std::vector{byName, both, bySlug}));
    EXPECT_EQ(ChatSkillQuery::filter(skills, ""), skills);
    EXPECT_EQ(ChatSkillQuery::filter(skills, " "), skills);
    // Descriptions are not searched.
    EXPECT_EQ(ChatSkillQuery::filter(skills, "nothing"), std::vector<AssistantSkillOption>{});
}

// Only the kinds with choices get any; a text question has an empty list.
AssistantQuestion question(std::string id, AssistantQuestion::Kind kind) {
    return {std::move(id), "Which?", kind,
            kind == AssistantQuestion::Kind::text ? std::vector<std::string>{}
                                                  : std::vector<std::string>{"a", "b"}};
}

TEST(ChatQuestionDraft, SendsTrimmedAnswersInQuestionOrderAndLeavesBlankOnesOut) {
    using Kind = AssistantQuestion::Kind;
    const std::vector questions{question("q1", Kind::text), question("q2", Kind::multiple),
                                question("q3", Kind::single), question("q4", Kind::text)};
    ChatQuestionDraft draft;
    EXPECT_EQ(draft.answer("q1"), ChatQuestionDraft::Answer{});
    EXPECT_FALSE(draft.hasAnswers(questions));

    // Written in another order than asked.
    draft.setAnswer("q3", {{}, "   \n", true});
    draft.setAnswer("q2", {{"b", "a"}, "  mine  ", true});
    // A text question sends its text even though `showsOther` is false, and drops choices left
    // over in the answer.
    draft.setAnswer("q1", {{"stale"}, "\tRome\n", false});
    ChatQuestionDraft onlyBlank;
    // An opened text field holding nothing but white space does not count as an answer.
    onlyBlank.setAnswer("q3", draft.answer("q3"));
    EXPECT_FALSE(onlyBlank.hasAnswers(questions));

    // Choices stay in the order they were picked, "b" before "a"; q3 is blank and q4 was never
    // written, so neither appears.
    const std::vector<AssistantQuestionAnswer> expected{{"q1", {}, "Rome"}, {"q2", {"b", "a"}, "mine"}};
    EXPECT_EQ(draft.answersFor(questions), expected);
    EXPECT_TRUE(draft.hasAnswers(questions));
}

TEST(ChatQuestionDraft, AChangeStartsFromTheBlankAnswerAndIsAlwaysStored) {
    ChatQuestionDraft draft;
    // Even a change that does nothing leaves an entry, so stored and blank can both be true.
    draft.changeAnswer("q", [](auto&) {});
    ASSERT_EQ(draft.answers.count("q"), 1u);
    EXPECT_EQ(draft.answer("q"), ChatQuestionDraft::Answer{});

    draft.changeAnswer("q", [](auto& answer) { answer.choices.push_back("a"); });
    draft.changeAnswer("q", [](auto& answer) { answer.showsOther = true; });
    EXPECT_EQ(draft.answer("q"), (ChatQuestionDraft::Answer{{"a"}, "", true}));

    ChatQuestionDraft other = draft;
    other.changeAnswer("q", [](auto& answer) { answer.showsOther = false; });
    EXPECT_NE(other, draft);
    // Equal drafts must hash alike for the repeated one to collapse, leaving two.
    const std::unordered_set<ChatQuestionDraft> drafts{draft, other, draft};
    EXPECT_EQ(drafts.size(), 2u);
}

} // namespace
